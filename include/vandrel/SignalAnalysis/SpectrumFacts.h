// What a spectrum's numbers are: the quantity and unit of its lines, the
// window with its gains and noise bandwidth, the line spacing, the number of
// averages and the decibel reference. A reader of a spectrum needs all of
// them to compare lines across analyses or to sum lines into a band level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vandrel/Export.h"
#include "vandrel/SignalAnalysis/Types.h"

namespace vandrel {

class TAmpltAnalysis;

// What one line holds, for a sinusoid of amplitude A (peak) on that line:
// sqPeak A, sqRMS A / sqrt 2, sqPower A^2 (the package's power), sqDensity the
// mean square per unit of frequency (A^2 / 2 / ENBW in Hz), whose sum over
// lines times the line spacing is the signal's mean square.
enum TSpectrumQuantity : int32_t { sqPeak, sqRMS, sqPower, sqDensity };

VANDREL_API const std::vector<std::string>& SpectrumQuantityNames();

// The unit of a line of Quantity for a sensor in SensorUnits ("mm/s" gives
// "mm/s", "(mm/s)^2" and "(mm/s)^2/Hz"; no units read "1").
VANDREL_API std::string SpectrumUnit(TSpectrumQuantity Quantity, const std::string& SensorUnits);

// A window's effect on a spectrum of N samples, from the weights that
// WindowSignal applies.
struct TWindowFacts {
  TTimeWindow Window = wtRectangular;
  // Mean weight: the factor by which a sinusoid's line shrinks.
  double CoherentGain = 1;
  // Equivalent noise bandwidth in lines: N sum(w^2) / (sum w)^2. Broadband
  // noise reads this many lines' worth of mean square on each line.
  double NoiseBandwidthLines = 1;
  // The factor WindowScale applies (1 / CoherentGain except for wtExponent,
  // whose factor is fixed).
  double AmplitudeCorrection = 1;
};

// The facts of Window over N samples (N >= 1; 0 and below are taken as 1).
// A window code outside TTimeWindow is the rectangular window, as
// WindowSignal treats it.
VANDREL_API TWindowFacts WindowFactsOf(TTimeWindow Window, int32_t N);

struct VANDREL_API TSpectrumFacts {
  TSpectrumQuantity Quantity = sqPeak;
  // Unit of a line: the sensor unit for sqPeak and sqRMS, its square for
  // sqPower, its square per Hz for sqDensity; empty sensor units read "1".
  std::string Unit;
  TWindowFacts Window;
  // Samples per transform and lines of the result.
  int32_t SegmentLength = 0;
  int32_t Lines = 0;
  // Distance of two lines in Hz (cycles per unit of SampleTime); 0 when the
  // point has no time span.
  double LineSpacing = 0;
  // Window.NoiseBandwidthLines * LineSpacing.
  double NoiseBandwidthHz = 0;
  // The amplitude factor applied after the window correction (ScaleFactor).
  double ScaleFactor = 1;
  // Spectra in the average (1 without averaging; 0 before the first run).
  uint32_t Averages = 0;
  // Whether the lines are in decibels, and relative to what: with
  // DBRelativeToMax the strongest line reads 0 dB (DBReference is then not
  // known after the conversion and reads 0); otherwise the levels are
  // 20 log10(line / DBReference).
  bool Decibel = false;
  bool DBRelativeToMax = false;
  double DBReference = 1;

  // One line of text, for logs and the host program.
  std::string ToString() const;
};

// The facts of the spectrum that Analysis writes into its point, for its
// current settings and the last run's average count. No point: the window and
// quantity facts alone (lengths and spacing 0). Amplitudes of atReal,
// atImaginary and atPhase are those of atNormal.
VANDREL_API TSpectrumFacts DescribeSpectrum(const TAmpltAnalysis& Analysis);

// Mean square of the signal content between FLow and FHigh (inclusive, Hz)
// from Count lines of a spectrum described by Facts, line k at k *
// LineSpacing. The window's noise bandwidth is divided out, so a sinusoid
// reads A^2 / 2 and white noise its mean square in the band, whatever the
// window. Line 0 holds the mean (folded with the Nyquist term by the spectrum
// analysis) and never counts. Returns 0 for an empty band, no lines or a
// spectrum in decibels; NaN lines propagate. Lines is never read beyond Count.
VANDREL_API double BandMeanSquare(const TSpectrumFacts& Facts, const float* Lines, int32_t Count,
                                  double FLow, double FHigh);
// The square root of BandMeanSquare.
VANDREL_API double BandRms(const TSpectrumFacts& Facts, const float* Lines, int32_t Count,
                           double FLow, double FHigh);

// Converts Count linear lines of Quantity to decibels in place: 10 log10 for
// sqPower and sqDensity (a power ratio), 20 log10 for sqPeak and sqRMS (an
// amplitude ratio). RelativeToStrongest: re the strongest line, which reads
// 0 dB, and no line below -Span; otherwise re 1 unit (1 unit^2 for the
// squared quantities), and no line more than Span dB below the strongest.
// A line of 0 reads the floor; a negative or NaN line has no logarithm and
// reads NaN. With no line above 0 every line of 0 reads -Span. A Span that
// is not a positive number is taken as 120.
VANDREL_API void LinesToDecibels(TSpectrumQuantity Quantity, float* Lines, int32_t Count,
                                 double Span, bool RelativeToStrongest);

// Integrates a spectrum in the frequency domain, Times times (1: acceleration
// to velocity, 2: to displacement): line k at f = k * LineSpacing is divided
// by (2 pi f)^Times, squared for sqPower and sqDensity, and multiplied by
// Scale (e.g. 1000 for m to mm). Lines below CutOff (and line 0) become 0, so
// that the 1/f growth does not lift low-frequency noise. Times 0 only scales;
// Times outside 0 .. 4, Count <= 0 or a null array change nothing; so does a
// spectrum in decibels or without line spacing.
VANDREL_API void IntegrateSpectrum(const TSpectrumFacts& Facts, float* Lines, int32_t Count,
                                   int32_t Times, double CutOff, double Scale = 1);

}  // namespace vandrel
