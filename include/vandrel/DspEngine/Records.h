// The engine's state records as the package embeds them: the engine's own
// declarations (dsp/kvx.h) under the package's names, so that the two can
// never drift apart. The package allocates them inside its components and the
// engine fills them; their fields are read and written by the engine only.
#pragma once

#include "dsp/kvx.h"

namespace vandrel {

// A FIR filter: sixteen machine words.
using FirState = ::FirState;
// Uniform noise generator: eight 32-bit fields.
using UniformRandState = ::UniformRandState;
// Gaussian noise generator: ten 32-bit fields.
using GaussRandState = ::GaussRandState;

}  // namespace vandrel
