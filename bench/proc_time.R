# pROC on the table of bench/paired_file.awk (truth,a,b): the ROC curve,
# its area and DeLong's variance of each test, and DeLong's paired test of
# the two areas (pROC 1.18: roc, auc, var, roc.test).  Prints the CPU time
# (user + system) of those calls alone -- not R's start nor the reading of
# the table -- and the figures, for a look beside the program's.
#   Rscript bench/proc_time.R TABLE
suppressMessages(library(pROC))
args <- commandArgs(trailingOnly = TRUE)
d <- read.csv(args[1], colClasses = c("integer", "numeric", "numeric"))
t0 <- proc.time()
r1 <- roc(d$truth, d$a, levels = c(0, 1), direction = "<", quiet = TRUE)
r2 <- roc(d$truth, d$b, levels = c(0, 1), direction = "<", quiet = TRUE)
a1 <- auc(r1); a2 <- auc(r2)
v1 <- var(r1, method = "delong"); v2 <- var(r2, method = "delong")
t <- roc.test(r1, r2, method = "delong", paired = TRUE)
el <- proc.time() - t0
cat(sprintf("cpu %.3f\n", el[["user.self"]] + el[["sys.self"]]))
cat(sprintf("areas %.10f %.10f  se %.10f %.10f  z %.8f\n", a1, a2, sqrt(v1), sqrt(v2), t$statistic))
