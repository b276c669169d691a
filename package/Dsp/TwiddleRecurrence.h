// The double-precision trigonometric recurrence of the one-based transform
// family, and a plan that produces its values quickly without changing them.
//
// A stage's twiddle factors are w(k+1) = w(k) rotated by the stage's angle, in
// a fixed order of operations, so each factor depends on all before it: a
// serial chain whose latency, not its arithmetic, bounds a transform. The plan
// runs the long chains of all stages side by side once, keeping checkpoints,
// and later regenerates each stretch between checkpoints independently; every
// value is still produced by the same operations from the same predecessor,
// so the factors are bit for bit those of the plain chain.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Kernels.h"

namespace vandrel::dsp_detail {

// Increments of the recurrence for the angle step theta.
struct Rotation {
  double wpr;
  double wpi;
};

inline Rotation RotationFor(double theta) {
  const double s = std::sin(0.5 * theta);
  return {-2.0 * s * s, std::sin(theta)};
}

// One step of the recurrence, in its fixed order of operations.
inline void Advance(double& wr, double& wi, const Rotation& r) {
  const double wtemp = wr;
  wr = wr * r.wpr - wi * r.wpi + wr;
  wi = wi * r.wpr + wtemp * r.wpi + wi;
}

class TwiddlePlan {
 public:
  // Sequences up to this length (and any beyond the checkpoint storage) are
  // generated serially when used.
  static constexpr int64_t kDirect = 256;
  static constexpr int kCheckpoints = 32;  // per longer sequence
  // Enough for a one-dimensional transform of the largest accepted size (30
  // stages) and FFTReal's separation; at most 22 of them are long. The plan
  // lives on the stack, so it is kept to about 13 KB.
  static constexpr int kMaxSequences = ChainRun::kMax;
  static constexpr int kMaxLong = 24;
  // Stretches regenerated side by side, and values per stretch per round.
  static constexpr int kGroup = 8;
  static constexpr int64_t kRound = 64;

  // Registers the sequence w(0) = (wr0, wi0), w(k+1) = Advance(w(k)) with
  // `count` values (a power of two when above kDirect); returns its id.
  int Add(Rotation rot, double wr0, double wi0, int64_t count) {
    Sequence& s = FSeq[FCount];
    s.rot = rot;
    s.wr0 = wr0;
    s.wi0 = wi0;
    s.count = count;
    s.every = 0;
    if (count > kDirect && FLongCount < kMaxLong) {
      s.every = count / kCheckpoints;
      s.store = FLongCount++;
    }
    return FCount++;
  }

  // Runs the long sequences side by side and records their checkpoints.
  // The work can be spread: BeginPrepare, any number of PrepareSome (each
  // advancing every unfinished sequence by up to `steps` values) while other
  // work runs, then FinishPrepare before the first long sequence is used.
  void Prepare() {
    BeginPrepare();
    FinishPrepare();
  }

  void BeginPrepare() {
    FRun = ChainRun{};
    for (int i = 0; i < FCount; ++i) {
      const Sequence& s = FSeq[i];
      if (s.every == 0) continue;
      const int c = FRun.count++;
      FRun.wpr[c] = s.rot.wpr;
      FRun.wpi[c] = s.rot.wpi;
      FRun.wr[c] = s.wr0;
      FRun.wi[c] = s.wi0;
      FRun.every[c] = s.every;
      FRun.length[c] = s.count;
      FRun.cpR[c] = FCheckpoints[s.store].wr;
      FRun.cpI[c] = FCheckpoints[s.store].wi;
      FRun.unit = c == 0 ? s.every : std::min(FRun.unit, s.every);
      FRun.end = std::max(FRun.end, s.count);
    }
  }

  // Steps still to run.
  int64_t PendingSteps() const { return FRun.end - FRun.t; }

  // All chains side by side, one per vector lane: each step depends on the
  // one before, so independent chains fill each other's latency.
  void PrepareSome(int64_t steps) { Kernels().advanceChains(&FRun, steps); }

  // The side-by-side run, for a kernel that advances it among other work.
  ChainRun& Run() { return FRun; }

  void FinishPrepare() { PrepareSome(PendingSteps()); }

  bool IsShort(int id) const { return FSeq[id].every == 0; }

  // Consumers receive the factors duplicated pairwise, (wr, wr) and (wi, wi),
  // the layout the interleaved complex butterflies use.
  // Calls consume(k0, len, twr2, twi2) for runs of consecutive values
  // w(k0) .. w(k0 + len - 1) that together cover the sequence; twr2[2u] =
  // twr2[2u + 1] is the real part of w(k0 + u), likewise twi2.
  template <typename Consume>
  void ForEachRun(int id, Consume&& consume) const {
    const Sequence& s = FSeq[id];
    if (s.every == 0) {
      // Serially, a buffer at a time.
      alignas(64) double twr[2 * kDirect];
      alignas(64) double twi[2 * kDirect];
      double wr = s.wr0, wi = s.wi0;
      for (int64_t k0 = 0; k0 < s.count; k0 += kDirect) {
        const int64_t len = std::min(kDirect, s.count - k0);
        for (int64_t u = 0; u < len; ++u) {
          twr[2 * u] = twr[2 * u + 1] = wr;
          twi[2 * u] = twi[2 * u + 1] = wi;
          Advance(wr, wi, s.rot);
        }
        consume(k0, len, twr, twi);
      }
      return;
    }
    alignas(64) double bwr[kGroup][2 * kRound];
    alignas(64) double bwi[kGroup][2 * kRound];
    const int64_t len = std::min(kRound, s.every);
    const auto chains = Kernels().twiddleChains;
    double wpr[kGroup], wpi[kGroup];
    for (int c = 0; c < kGroup; ++c) {
      wpr[c] = s.rot.wpr;
      wpi[c] = s.rot.wpi;
    }
    for (int g = 0; g < kCheckpoints; g += kGroup) {
      double wr[kGroup], wi[kGroup];
      for (int c = 0; c < kGroup; ++c) {
        wr[c] = FCheckpoints[s.store].wr[g + c];
        wi[c] = FCheckpoints[s.store].wi[g + c];
      }
      for (int64_t sub = 0; sub < s.every; sub += len) {
        chains(kGroup, len, wpr, wpi, wr, wi, &bwr[0][0], &bwi[0][0], 2 * kRound);
        for (int c = 0; c < kGroup; ++c) consume((g + c) * s.every + sub, len, bwr[c], bwi[c]);
      }
    }
  }

 private:
  struct Sequence {
    Rotation rot;
    double wr0, wi0;
    int64_t count;
    int64_t every;  // checkpoint spacing; 0 for a short sequence
    int store;      // its checkpoints in FCheckpoints when long
  };
  struct Checkpoints {
    double wr[kCheckpoints];
    double wi[kCheckpoints];
  };
  Sequence FSeq[kMaxSequences];
  Checkpoints FCheckpoints[kMaxLong];
  int FCount = 0;
  int FLongCount = 0;
  // Progress of the side-by-side run.
  ChainRun FRun;
};

}  // namespace vandrel::dsp_detail
