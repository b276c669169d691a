// The binding takes the engine's records, entry points and flag bits from the
// engine's own header; this unit only checks, at compile time, that what the
// header declares is what the package was written against: the record layouts
// (the package allocates the records, the engine fills them), the nine
// parameter lists, and the flag set's bits.
#include <cstddef>
#include <type_traits>

#include "dsp/kvx.h"
#include "vandrel/DspEngine.h"

namespace {

using vandrel::ArrayIndex;
using vandrel::FirState;
using vandrel::GaussRandState;
using vandrel::UniformRandState;

}  // namespace

// Field `field` is number `index` of `Record`, `unit` bytes per field.
#define VANDREL_FIELD_AT(Record, field, index, unit)                                            \
  static_assert(offsetof(Record, field) == (index) * (unit) && sizeof(Record::field) == (unit), \
                #Record "." #field " is not where the binding expects it")

static_assert(sizeof(FirState) == 16 * sizeof(void*));
VANDREL_FIELD_AT(FirState, upFactor, 0, sizeof(void*));
VANDREL_FIELD_AT(FirState, upPhase, 1, sizeof(void*));
VANDREL_FIELD_AT(FirState, downFactor, 2, sizeof(void*));
VANDREL_FIELD_AT(FirState, downPhase, 3, sizeof(void*));
VANDREL_FIELD_AT(FirState, isMultiRate, 4, sizeof(void*));
VANDREL_FIELD_AT(FirState, initMarker, 5, sizeof(void*));
VANDREL_FIELD_AT(FirState, tapsLen, 6, sizeof(void*));
VANDREL_FIELD_AT(FirState, tapsLen8, 7, sizeof(void*));
VANDREL_FIELD_AT(FirState, storedTaps, 8, sizeof(void*));
VANDREL_FIELD_AT(FirState, dlylLen, 9, sizeof(void*));
VANDREL_FIELD_AT(FirState, blockLen, 10, sizeof(void*));
VANDREL_FIELD_AT(FirState, reserved, 11, sizeof(void*));
VANDREL_FIELD_AT(FirState, dlylBase, 12, sizeof(void*));
VANDREL_FIELD_AT(FirState, dlylLimit, 13, sizeof(void*));
VANDREL_FIELD_AT(FirState, dlylPos, 14, sizeof(void*));
VANDREL_FIELD_AT(FirState, phases, 15, sizeof(void*));

static_assert(sizeof(UniformRandState) == 8 * 4);
VANDREL_FIELD_AT(UniformRandState, center, 0, 4);
VANDREL_FIELD_AT(UniformRandState, scale, 1, 4);
VANDREL_FIELD_AT(UniformRandState, lcgState, 2, 4);
VANDREL_FIELD_AT(UniformRandState, borrow, 3, 4);
VANDREL_FIELD_AT(UniformRandState, swb1, 4, 4);
VANDREL_FIELD_AT(UniformRandState, swb2, 5, 4);
VANDREL_FIELD_AT(UniformRandState, swb3, 6, 4);
VANDREL_FIELD_AT(UniformRandState, seedLcg, 7, 4);

static_assert(sizeof(GaussRandState) == 10 * 4);
VANDREL_FIELD_AT(GaussRandState, mean, 0, 4);
VANDREL_FIELD_AT(GaussRandState, stdDev, 1, 4);
VANDREL_FIELD_AT(GaussRandState, spare, 2, 4);
VANDREL_FIELD_AT(GaussRandState, haveSpare, 3, 4);
VANDREL_FIELD_AT(GaussRandState, lcgState, 4, 4);
VANDREL_FIELD_AT(GaussRandState, borrow, 5, 4);
VANDREL_FIELD_AT(GaussRandState, swb1, 6, 4);
VANDREL_FIELD_AT(GaussRandState, swb2, 7, 4);
VANDREL_FIELD_AT(GaussRandState, swb3, 8, 4);
VANDREL_FIELD_AT(GaussRandState, seedLcg, 9, 4);

// The floats are floats and the counters 32-bit integers, not merely 4 bytes.
static_assert(std::is_same_v<decltype(UniformRandState::center), float> &&
              std::is_same_v<decltype(UniformRandState::scale), float> &&
              std::is_same_v<decltype(GaussRandState::mean), float> &&
              std::is_same_v<decltype(GaussRandState::stdDev), float> &&
              std::is_same_v<decltype(GaussRandState::spare), float>);

// The nine entry points, each with the parameter list the binding calls.
#define VANDREL_SIGNATURE(name, ...)                                                      \
  static_assert(                                                                          \
      std::is_same_v<decltype(&vandrel::name), __VA_ARGS__> && &vandrel::name == &::name, \
      #name " differs from the binding's declaration")

VANDREL_SIGNATURE(kvxsFirInit, void (*)(const float*, ArrayIndex, const float*, FirState*));
VANDREL_SIGNATURE(kvxsFirInitMr, void (*)(const float*, ArrayIndex, const float*, int32_t, int32_t,
                                          int32_t, int32_t, FirState*));
VANDREL_SIGNATURE(kvxFirFree, void (*)(FirState*));
VANDREL_SIGNATURE(kvxsFir, float (*)(FirState*, float));
VANDREL_SIGNATURE(kvxsbFir, void (*)(FirState*, const float*, float*, ArrayIndex));
VANDREL_SIGNATURE(kvxsRandUniInit, void (*)(float, float, float, UniformRandState*));
VANDREL_SIGNATURE(kvxsbRandUni, void (*)(UniformRandState*, float*, ArrayIndex));
VANDREL_SIGNATURE(kvxsRandGausInit, void (*)(float, float, float, GaussRandState*));
VANDREL_SIGNATURE(kvxsbRandGaus, void (*)(GaussRandState*, float*, ArrayIndex));

// Element i of the flag set is the engine's bit mask of the same name.
namespace {

constexpr bool SameBit(vandrel::TKvxFourierTrOption element, int mask) {
  return vandrel::TKvxFourierTrOptions{element}.Bits() == mask;
}

}  // namespace

#define VANDREL_FLAG(name) \
  static_assert(SameBit(vandrel::TKvxFourierTrOption::name, ::name), #name " is another bit")

VANDREL_FLAG(KVX_Forw);
VANDREL_FLAG(KVX_Inv);
VANDREL_FLAG(KVX_Init);
VANDREL_FLAG(KVX_Free);
VANDREL_FLAG(KVX_NoScale);
VANDREL_FLAG(KVX_NoBitRev);
VANDREL_FLAG(KVX_InBitRev);
VANDREL_FLAG(KVX_OutBitRev);
VANDREL_FLAG(KVX_OutRCPack);
VANDREL_FLAG(KVX_OutRCPerm);
VANDREL_FLAG(KVX_InRCPack);
VANDREL_FLAG(KVX_Bit11);
VANDREL_FLAG(KVX_InRCPerm);
VANDREL_FLAG(KVX_DoIntCore);
VANDREL_FLAG(KVX_DoFloatCore);
VANDREL_FLAG(KVX_DoFastMMX);
