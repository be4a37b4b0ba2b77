# Two paired continuous data sets of n actually-negative and n
# actually-positive cases as an input file (roc=PATH) and, when csv=PATH is
# given, the same values as a table (truth,a,b); test results written to two
# decimals, the second condition correlated with the first (0.5).  The same
# seed every time, so that every script times the same file.
#   awk -v n=N -v roc=PATH [-v csv=PATH] -f bench/paired_file.awk
BEGIN {
  srand(4711)
  print "Two paired continuous tests" > roc; print "VEN" > roc
  print "\"Test A\" \"Test B\"" > roc; print "CLL CLL" > roc
  if (csv != "") print "truth,a,b" > csv
  for (g = 0; g < 2; g++) {
    for (c = 0; c < n; c++) {
      u = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
      w = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
      a = sprintf("%.2f", u + 1.2 * g); b = sprintf("%.2f", 0.5 * u + 0.866 * w + 1.5 * g)
      print a " " b > roc
      if (csv != "") print g "," a "," b > csv
    }
    print "*" > roc
  }
  print "area" > roc
}
