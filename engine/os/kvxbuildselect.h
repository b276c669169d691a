// The choice of a processor build, shared by the engine's OS layer (kvxos,
// which holds the engine's choice) and the package (which holds its own):
// both compile this file, so they judge the processor and read VANDREL_BUILD
// alike. Header-only on purpose: the package must not depend on kvxos, since
// it is loaded beside whatever engine the loader finds.
//
// A build runs only when the processor has its instructions AND the operating
// system saves its registers on a context switch (XCR0 via XGETBV): a CPUID
// bit alone is not enough under a kernel or hypervisor that leaves the wide
// registers off.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "dsp/kvxos.h"

namespace kvx_build {
namespace {

#if defined(__x86_64__) || defined(__i386__)
inline uint64_t ReadXcr0() {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (uint64_t{hi} << 32) | lo;
}

inline int DetectBest() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return KVXOS_BUILD_GENERIC;
  const bool osxsave = (c & bit_OSXSAVE) != 0;
  const bool avx = (c & bit_AVX) != 0;
  const bool fma = (c & bit_FMA) != 0;
  if (!osxsave || !avx || !fma) return KVXOS_BUILD_GENERIC;
  const uint64_t xcr0 = ReadXcr0();
  constexpr uint64_t kYmmState = 0x6;   // SSE and AVX registers
  constexpr uint64_t kZmmState = 0xE6;  // ... and opmask, upper ZMM, ZMM16-31
  if ((xcr0 & kYmmState) != kYmmState) return KVXOS_BUILD_GENERIC;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return KVXOS_BUILD_GENERIC;
  if ((b & bit_AVX2) == 0) return KVXOS_BUILD_GENERIC;
  if ((b & bit_AVX512F) != 0 && (xcr0 & kZmmState) == kZmmState) return KVXOS_BUILD_AVX512;
  return KVXOS_BUILD_AVX2;
}
#else
inline int DetectBest() {
  return KVXOS_BUILD_GENERIC;
}
#endif

constexpr const char* kNames[KVXOS_BUILD_COUNT] = {"generic", "avx2", "avx512"};

// The build named by text ("generic", "avx2", "avx512"), or -1.
inline int ParseName(const char* text) {
  if (text == nullptr) return -1;
  for (int b = 0; b < KVXOS_BUILD_COUNT; ++b)
    if (std::strcmp(text, kNames[b]) == 0) return b;
  return -1;
}

// The build to start with: the best one the machine runs, lowered to the
// requested one (-1: none). A request beyond the machine gets the best it has.
inline int Choose(int best, int requested) {
  return requested >= 0 && requested < best ? requested : best;
}

// Detection runs once per library: CPUID and XGETBV are slow, and the answer
// cannot change while the process lives.
inline int Best() {
  static const int best = DetectBest();
  return best;
}

inline int Initial() {
  return Choose(Best(), ParseName(std::getenv("VANDREL_BUILD")));
}

inline bool Supported(int build) {
  return build >= 0 && build < KVXOS_BUILD_COUNT && build <= Best();
}

inline const char* Name(int build) {
  return build >= 0 && build < KVXOS_BUILD_COUNT ? kNames[build] : "";
}

}  // namespace
}  // namespace kvx_build
