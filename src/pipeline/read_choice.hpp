// The choice of the figures read off each condition's curves, shared by
// the in-memory entry's choices and the measures of a fit.  Plain data.
#pragma once

#include <cstdint>
#include <vector>

namespace talven::pipeline {

// The figures to read off each condition's curves: the TPF at each FPF
// and the FPF at each TPF (fractions in [0, 1]), of the fitted curve and of
// the empirical one, the latter with a stratified bootstrap of `replicates`
// resamples (0: none) from `seed`, shared among `threads`; the bootstrap
// gives Youden's empirical optimum its intervals too.
struct ReadChoice {
  // The most FPFs (and TPFs) read off a curve, and the most resamples: each
  // resample keeps one figure per fraction until its quantiles are taken.
  static constexpr int kMaxFractions = 100;
  static constexpr int kMaxReplicates = 100000;

  std::vector<double> fpfs, tpfs;
  int replicates = 2000;
  std::uint64_t seed = 1;
  int threads = 1;
};

}  // namespace talven::pipeline
