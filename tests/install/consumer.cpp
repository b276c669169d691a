// Built against the installed package: times a spectrum point and checks its
// axes, draws uniform noise from the installed engine, and filters through the
// package's binding of the engine (DspEngine.h beside the engine's dsp/kvx.h).
#include <cmath>
#include <cstdio>

#include "dsp/kvx.h"
#include "vandrel/DspEngine.h"
#include "vandrel/MeasuringPoint.h"

int main() {
  vandrel::TSpectrumPoint point(nullptr);
  point.SetLength(1000);
  point.SetSampleTime(0.5f);
  bool ok = point.Length() == 1024 && point.Spectrum()->Length() == 512 &&
            point.Spectrum()->MaxX() == 1024.0f;
  std::printf("consumer: %s\n", ok ? "ok" : "wrong axes");

  UniformRandState state;
  float value = 0.0f;
  kvxsRandUniInit(0.0f, 0.0f, 1.0f, &state);
  kvxsbRandUni(&state, &value, 1);
  const bool engineOk = std::fabs(value - 0.0186961f) < 1e-6f;
  std::printf("consumer engine: %s\n", engineOk ? "ok" : "wrong noise");

  vandrel::FirState fir;
  const float taps[2] = {0.5f, 0.25f};
  vandrel::kvxsFirInit(taps, 2, nullptr, &fir);
  const float first = kvxsFir(&fir, 2.0f);
  const float second = kvxsFir(&fir, 4.0f);
  kvxFirFree(&fir);
  const bool bindingOk = first == 1.0f && second == 2.5f;
  std::printf("consumer binding: %s\n", bindingOk ? "ok" : "wrong filter");
  return ok && engineOk && bindingOk ? 0 : 1;
}
