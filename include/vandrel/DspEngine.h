// The package's binding of the native engine dsp: the nine entry points that
// the FIR filter component and the signal generator call, the state records
// they take, and the engine's flag set. The entry points are bound by name
// when the package is loaded; the package does not load without an engine
// that has all nine.
//
// The engine reports bad arguments itself (its report box) and then returns
// without touching outputs or records; nothing is returned to the package.
//
// Everything the engine declares comes from its own header, dsp/kvx.h, which
// this one builds on: the entry points and records are the engine's, named
// here in the package's namespace as well. The flag set's elements are
// ordinals in their own scope (TKvxFourierTrOption::KVX_Forw is 0), apart from
// the engine's bit masks of the same names (KVX_Forw is 1).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "dsp/kvx.h"
#include "vandrel/DspEngine/Records.h"

namespace vandrel {

// Index type of the engine declarations: 0..99999999 in a 32-bit integer.
using ArrayIndex = int32_t;
constexpr ArrayIndex ArrayIndexMax = 99999999;

// Element i of TKvxFourierTrOptions is bit i of the engine's flag word.
// KVX_Bit11 names the one bit without meaning, so that ordinals match bits.
enum class TKvxFourierTrOption {
  KVX_Forw,
  KVX_Inv,
  KVX_Init,
  KVX_Free,
  KVX_NoScale,
  KVX_NoBitRev,
  KVX_InBitRev,
  KVX_OutBitRev,
  KVX_OutRCPack,
  KVX_OutRCPerm,
  KVX_InRCPack,
  KVX_Bit11,
  KVX_InRCPerm,
  KVX_DoIntCore,
  KVX_DoFloatCore,
  KVX_DoFastMMX
};

// A set of TKvxFourierTrOption, 16 bits wide; Bits() is the engine's flag word
// (the KVX_ bit masks of dsp/kvx.h).
class TKvxFourierTrOptions {
 public:
  constexpr TKvxFourierTrOptions() = default;
  constexpr TKvxFourierTrOptions(std::initializer_list<TKvxFourierTrOption> Options) {
    for (TKvxFourierTrOption O : Options) Include(O);
  }
  static constexpr TKvxFourierTrOptions FromBits(uint16_t Bits) {
    TKvxFourierTrOptions S;
    S.FBits = Bits;
    return S;
  }

  constexpr uint16_t Bits() const { return FBits; }
  constexpr bool Contains(TKvxFourierTrOption O) const { return (FBits >> Bit(O)) & 1u; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr void Include(TKvxFourierTrOption O) { FBits = uint16_t(FBits | (1u << Bit(O))); }
  constexpr void Exclude(TKvxFourierTrOption O) { FBits = uint16_t(FBits & ~(1u << Bit(O))); }

  friend constexpr TKvxFourierTrOptions operator+(TKvxFourierTrOptions A, TKvxFourierTrOptions B) {
    return FromBits(uint16_t(A.FBits | B.FBits));
  }
  friend constexpr TKvxFourierTrOptions operator-(TKvxFourierTrOptions A, TKvxFourierTrOptions B) {
    return FromBits(uint16_t(A.FBits & ~B.FBits));
  }
  friend constexpr TKvxFourierTrOptions operator*(TKvxFourierTrOptions A, TKvxFourierTrOptions B) {
    return FromBits(uint16_t(A.FBits & B.FBits));
  }
  friend constexpr bool operator==(TKvxFourierTrOptions A, TKvxFourierTrOptions B) {
    return A.FBits == B.FBits;
  }

 private:
  // Ordinals outside 0..15 name no element: they are neither stored nor found.
  static constexpr unsigned Bit(TKvxFourierTrOption O) {
    return static_cast<unsigned>(O) < 16 ? static_cast<unsigned>(O) : 16;
  }
  uint16_t FBits = 0;
};

static_assert(sizeof(TKvxFourierTrOptions) == 2);

// The nine entry points, in binding order: FIR filtering (taps: tapsLen >= 1
// coefficients, taps[0] for the newest sample; dlyl: null or the history,
// oldest first; the engine allocates the filter's buffers and kvxFirFree
// releases them) and the noise generators (block calls continue one
// sequence). Their parameter lists are checked against the binding's at
// compile time.
using ::kvxFirFree;
using ::kvxsbFir;
using ::kvxsbRandGaus;
using ::kvxsbRandUni;
using ::kvxsFir;
using ::kvxsFirInit;
using ::kvxsFirInitMr;
using ::kvxsRandGausInit;
using ::kvxsRandUniInit;

}  // namespace vandrel
