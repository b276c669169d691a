#include "kvxffts.h"
namespace { void Cf(const float* in, float* out, const KvxFftPlan& p) { kvxBitRevCopy(in, out, p.k, p.bitRev); kvxCplxFft(out, p); } }
const KvxFftKernels kvxFftAvx512 = {"avx512", &Cf, &kvxRealRecombine};
