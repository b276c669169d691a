// The signal generator: writes test signals (sines, sin(x)/x impulses,
// triangle, square, chirp, product of two sines, delta, uniform and Gaussian
// noise) into a measuring point's time signal, one whole block per call.
#pragma once

#include <cstdint>

#include "vandrel/DspEngine.h"
#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/Analysis.h"
#include "vandrel/SignalAnalysis/Types.h"
#include "vandrel/platform/Link.h"

namespace vandrel {

// Frequencies are in cycles per unit of the point's SampleTime (Hz for
// seconds), whatever its span: divided by FDV for the sine-based types
// (sine, impuls, multiply), as given for triangle, square and chirp (which
// sweeps from SF1 at the first sample to SF2 at the end of the block and
// starts again with every block); phases in degrees; amplitudes and offsets in
// the point's units. DC1 and DC2 (divided by 10) are the bounds of uniform
// noise and the mean and standard deviation of Gaussian noise.
class VANDREL_API TSignalGeneration : public TAnalysis {
  VANDREL_CLASS_INFO()

 public:
  // stSine, SA1 = SF1 = FDV = 1, everything else 0 or false, no point;
  // Active true, Dirty false.
  explicit TSignalGeneration(TComponent* AOwner = nullptr);
  ~TSignalGeneration() override;

  bool RealTime() const { return FRealTime; }
  float DC1() const { return FDC1; }
  float DC2() const { return FDC2; }
  float DC3() const { return FDC3; }
  float SA1() const { return FSA1; }
  float SA2() const { return FSA2; }
  float SA3() const { return FSA3; }
  float SF1() const { return FSF1; }
  float SF2() const { return FSF2; }
  float SF3() const { return FSF3; }
  float SP1() const { return FSP1; }
  float SP2() const { return FSP2; }
  float SP3() const { return FSP3; }
  float FDV() const { return FFDV; }
  // Not owned. Cleared when the point is destroyed first.
  TMeasuringPoint* MPoint() const { return FMPoint; }
  TSignalType SignalType() const { return FSignalType; }
  // True when the last ProcessData failed (or Initialize met bad noise bounds).
  bool ParameterError() const { return FParameterError; }
  bool AdjustPhase() const { return FAdjustPhase; }
  bool Harmonic() const { return FHarmonic; }
  // Running number of the first sample of the next block (real-time mode).
  int32_t Counter() const { return FCounter; }

  // Every setter stores and raises Dirty.
  // Also restarts the running sample number at 0.
  void SetRealTime(bool Value);
  void SetDC1(float Value);
  void SetDC2(float Value);
  void SetDC3(float Value);
  void SetSA1(float Value);
  void SetSA2(float Value);
  void SetSA3(float Value);
  void SetSF1(float Value);
  void SetSF2(float Value);
  void SetSF3(float Value);
  void SetSP1(float Value);
  void SetSP2(float Value);
  void SetSP3(float Value);
  // 0 is stored as 1.
  void SetFDV(float Value);
  void SetMPoint(TMeasuringPoint* Value);
  void SetSignalType(TSignalType Value);
  void SetAdjustPhase(bool Value);
  void SetHarmonic(bool Value);

  // Prepares the noise generator of a noise type; bounds that give no noise
  // (DC2 = DC1 for uniform, DC2 <= 0 for Gaussian) set ParameterError.
  void Initialize();
  // Writes one block of Length samples into the point's time signal. Never
  // raises: a point that is missing, untimed or without storage for Length
  // samples, or parameters that give no signal, set ParameterError and Dirty.
  void ProcessData();

 private:
  // Step 6 of a block: the samples of SignalType into Samples[0 .. N - 1].
  void Generate(float* Samples, int32_t N, float T);
  void GenerateImpuls(float* Samples, int32_t N, float T);
  void InitUniform();
  void InitGauss();

  bool FRealTime = false;
  float FDC2 = 0;
  float FSA1 = 1;
  float FSP2 = 0;
  float FSP3 = 0;
  float FSP1 = 0;
  float FDC3 = 0;
  float FSA2 = 0;
  float FSA3 = 0;
  float FSF3 = 0;
  float FSF2 = 0;
  float FDC1 = 0;
  float FFDV = 1;
  float FSF1 = 1;
  TLink<TMeasuringPoint> FMPoint{this};
  TSignalType FSignalType = stSine;
  bool FParameterError = false;
  int32_t FCounter = 0;
  bool FAdjustPhase = false;
  GaussRandState FGaussState{};
  UniformRandState FUniformState{};
  bool FHarmonic = false;
};

// The signal generator as placed on a form: publishes the settings.
class VANDREL_API TSignal : public TSignalGeneration {
  VANDREL_CLASS_INFO()

 public:
  explicit TSignal(TComponent* AOwner = nullptr) : TSignalGeneration(AOwner) {}
};

}  // namespace vandrel
