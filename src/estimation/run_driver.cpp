// The analysis run: one complete analysis of one condition, or of two
// conditions whose cases are paired, unpaired or partially paired.
//
// Each condition is first fitted by itself (binormal model, Dorfman and Alf
// 1969) from initial estimates that the report also shows.  Unpaired
// conditions (and a single one) keep these separate fits.  Paired or
// partially paired conditions then start the bivariate binormal model
// (Metz, Wang and Kronman 1984) from them, iterated by Fisher scoring; when
// the iteration collapses categories the whole run starts again on the
// collapsed data, without repeating the heading, the operating points or the
// initial estimates.  The run ends early on degenerate data, a failed
// separate fit, a bivariate fit that cannot go on, or one that does not
// converge; otherwise it writes the tests, the final results and the
// fitted curve.
#include "estimation/estimation.hpp"
#include "estimation/scoring.hpp"
#include "numeric/packed_matrix.hpp"
#include "prep/prep.hpp"
#include "report/report.hpp"
#include "textio/format.hpp"

namespace talven::estimation {

namespace {

// The bivariate iteration gives up after this many iterations (its message,
// kNotConvergedLayout, says 100: the published text, kept).
constexpr int kMaxIterations = 300;

// The initial a, b and cutoffs of condition k, written to the report units
// whatever the detail chosen.  The cutoffs are shown as the normal deviates
// of the false-positive fractions, z = -u, ten to a line.
void write_initial_estimates(State& st, int k, const Mat<double, 2, 22>& x) {
  textio::report(st,
                 "(/,13X,'-----------------------------------------------------',/,13X,"
                 "'  Initial Estimates of the Binormal ROC Parameters: ',/,13X,"
                 "'-----------------------------------------------------')",
                 {});
  if (st.tstor.itests != 1) {
    textio::report(st, "(/,3X,'For Condition ',I1,': ',A)",
                   {k, st.des.desc(st.tstor.tindx(k))});
  }
  textio::report(st, "(/,18X,'a = ',F7.4,/,18X,'b = ',F7.4,/)",
                 {st.blk7.ai(k), st.blk7.bi(k)});
  const int kk = st.blk1.kk(k);
  textio::Values z1, z2;
  for (int j = 1; j <= kk; ++j) {
    if (st.blk1.kat(k) <= 10 || j <= 10) {
      z1.push_back(-x(k, j));
    } else {
      z2.push_back(-x(k, j));
    }
  }
  textio::report(st, "(6X,'z(k) = ',10(F6.3,1X))", z1);
  if (st.blk1.kat(k) > 10) textio::report(st, "(11X,'  ',10(F6.3,1X))", z2);
}

}  // namespace

RunEnd bvest2(State& st) {
  auto& blk1 = st.blk1;
  auto& blk2 = st.blk2;
  auto& blk7 = st.blk7;
  auto& blk6 = st.est.blk6;
  auto& errs = st.errs;
  auto& ctn4 = st.est.scoring.ctn4;
  auto& vcov = st.est.scoring.blk4.vcov;

  const bool univariate = !report::correlations_estimated(st);
  // Conditions fitted each by itself have no correlations: none is carried
  // over from an earlier analysis.
  if (univariate) {
    blk7.r = 0;
    blk7.rho = 0;
  }

  // Working cutoffs of each condition (initial, then fitted) and the
  // covariance matrix of the separate fit of the condition just fitted.
  Mat<double, 2, 22> x;
  Mat<double, 22, 22> xp;
  int iu = 0;   // 1 on a restart with collapsed data

  for (;;) {
    // --- Start of a pass of the run.
    ctn4.iter = 0;
    blk6.ier(1) = 0;
    blk6.ier(2) = 0;
    blk6.iclass(1) = 0;
    blk6.iclass(2) = 0;
    int irept = 0;
    errs.loss = 0;
    errs.rad = 0;
    errs.rad2 = 0;
    errs.clps = 0;

    if (iu != 1) report::headln(st);
    textio::write(st, kScreen, "(/,/,'--- program is running; please wait ---')", {});

    inivar(st);
    prep::clapse(st);
    prep::tpffpf(st);
    if (iu != 1) {
      report::prtop(st, 0);
    } else {
      irept = 1;
    }

    // --- Each condition by itself.
    int itero = 0;
    for (int k = 1; k <= st.tstor.itests; ++k) {
      itero = ctn4.iter;
      const double totneg = blk2.emn(1) + blk2.emn(k + 1);
      const double totpos = blk2.ems(1) + blk2.ems(k + 1);

      prep::check(blk6.iclass(k), blk1.kat(k), blk2.fpf, blk2.tpf, blk6.icon(k),
                  blk6.iary, k);
      if (blk6.iclass(k) != 0) {
        int keydeg = 0;
        prep::degmsg(st, keydeg);
        return RunEnd::Degenerate;
      }

      estm1(blk7.ai(k), blk7.bi(k), blk1.kat(k), blk2.fpf, blk2.tpf, x, totneg,
            totpos, k);
      errs.rderr = 0;
      report::cutoff(st, blk7.ai(k), blk7.bi(k), blk1.kat(k), x, k);
      if (iu != 1) write_initial_estimates(st, k, x);

      doralf(st, blk7.ai(k), blk7.bi(k), blk1.kat(k), totneg, totpos, blk2.sumn,
             blk2.sums, x, xp, blk6.ier(k), k);
      if (blk6.ier(k) != 0) {
        itrmsg(st);
        return RunEnd::SeparateFitFailed;
      }

      // The separate matrices make up the whole covariance matrix (inivar
      // has cleared every slot).
      if (univariate) numeric::fillmat(xp, vcov, k, blk1.nn(1), blk1.nn(2));
    }

    ctn4.iter = (itero + ctn4.iter) / st.tstor.itests;
    ctn4.lstat = 0;
    iu = 0;
    for (int k = 1; k <= 2; ++k) {
      blk7.ut(k, 1) = 0;
      if (blk1.nn(k) >= 1) blk7.ut(k, blk1.nn(k)) = 0;
      for (int j = 1; j <= blk1.kk(k); ++j) blk7.ut(k, j + 1) = x(k, j);
    }

    if (!univariate) {
      // --- The bivariate binormal model.
      ctn4.iter = 0;
      errs.ecor = 0;

      // The marginal counts of the paired cases alone (the row and column
      // of the cases with one result only are left out).
      for (int k = 1; k <= 2; ++k) {
        for (int i = 1; i <= 22; ++i) {
          blk2.sumn(k, i) = 0;
          blk2.sums(k, i) = 0;
        }
      }
      for (int i = 1; i <= blk1.kat(1); ++i) {
        for (int j = 1; j <= blk1.kat(2); ++j) {
          blk2.sumn(1, i) += blk1.vv(j, i);
          blk2.sums(1, i) += blk1.ww(j, i);
        }
      }
      for (int j = 1; j <= blk1.kat(2); ++j) {
        for (int i = 1; i <= blk1.kat(1); ++i) {
          blk2.sumn(2, j) += blk1.vv(j, i);
          blk2.sums(2, j) += blk1.ww(j, i);
        }
      }

      corcoe(st);
      const double ax0 = blk7.ai(1), bx0 = blk7.bi(1);
      const double ay0 = blk7.ai(2), by0 = blk7.bi(2);
      const double r0 = blk7.r, rho0 = blk7.rho;
      inivar(st);

      bool restart = false;
      for (;;) {
        ++ctn4.iter;
        trms(st);
        first(st);
        second(st);
        secnd2(st);
        secnd3(st);
        secnd4(st);
        secnd5(st);
        secnd6(st);
        textio::write(st, kScreen, "(/,' beginning iteration #',I3,$)", {ctn4.iter});
        iterat(st, iu);
        if (iu == 1) {
          restart = true;
          break;
        }
        if (iu == 2) {
          report::outini(st, ax0, bx0, ay0, by0, r0, rho0);
          return RunEnd::CannotCollapse;
        }
        if (ctn4.iter > kMaxIterations) {
          textio::write(st, kScreen, kNotConvergedLayout, {ctn4.crit});
          return RunEnd::NotConverged;
        }
        if (ctn4.lstat == 2) break;
      }
      if (restart) continue;
    }

    // --- Final report.
    if (irept == 1) report::prtop(st, 1);
    report::test(st);
    report::outrsl(st);
    report::tpfval(st);
    return RunEnd::Final;
  }
}

}  // namespace talven::estimation
