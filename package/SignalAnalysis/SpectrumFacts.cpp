#include "vandrel/SignalAnalysis/SpectrumFacts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

#include "vandrel/Dsp.h"
#include "vandrel/SignalAnalysis/AmpltAnalysis.h"

namespace vandrel {

const std::vector<std::string>& SpectrumQuantityNames() {
  static const std::vector<std::string> Names = {"sqPeak", "sqRMS", "sqPower", "sqDensity"};
  return Names;
}

namespace {

// The weight WindowSignal gives sample I of N (the formulas it documents),
// rounded to a single as a unit sample would be.
// Computed here rather than by windowing a block of ones, so that describing
// a spectrum of any length allocates nothing.
float WindowWeight(TTimeWindow Window, int64_t I, int64_t N) {
  const double phi = 2 * std::numbers::pi * static_cast<double>(I) / static_cast<double>(N);
  double w = 1;
  switch (Window) {
    case wtHanning:
      w = 0.5 * (1 - std::cos(phi));
      break;
    case wtHamming:
      w = 0.54 - 0.46 * std::cos(phi);
      break;
    case wtFlatTop:
      w = 0.2810639 - 0.5208972 * std::cos(phi) + 0.1980399 * std::cos(2 * phi);
      break;
    case wtBartlet:
      w = 1.0 - std::fabs(static_cast<double>(2 * I - N) / static_cast<double>(N));
      break;
    case wtBlackman:
      w = 0.42 - 0.5 * std::cos(phi) + 0.08 * std::cos(2 * phi);
      break;
    case wtExponent:
      w = N > 1 ? std::exp(static_cast<double>(I) * std::log(0.01) / static_cast<double>(N - 1))
                : 1.0;
      break;
    default:
      break;
  }
  return static_cast<float>(w);
}

}  // namespace

TWindowFacts WindowFactsOf(TTimeWindow Window, int32_t N) {
  TWindowFacts f;
  const bool known = Window >= wtRectangular && Window <= wtExponent;
  f.Window = known ? Window : wtRectangular;
  const int64_t n = N < 1 ? 1 : N;
  double s1 = 0, s2 = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double x = WindowWeight(f.Window, i, n);
    s1 += x;
    s2 += x * x;
  }
  f.CoherentGain = s1 / static_cast<double>(n);
  f.NoiseBandwidthLines = s1 != 0 ? static_cast<double>(n) * s2 / (s1 * s1) : 0;
  float one = 1.0f;
  WindowScale(1, f.Window, &one);
  f.AmplitudeCorrection = one;
  return f;
}

std::string SpectrumUnit(TSpectrumQuantity Quantity, const std::string& SensorUnits) {
  std::string u = SensorUnits.empty() ? "1" : SensorUnits;
  if (Quantity != sqPower && Quantity != sqDensity) return u;
  const bool compound = u.find_first_of("/* ") != std::string::npos;
  std::string sq = (compound ? "(" + u + ")" : u) + "^2";
  return Quantity == sqDensity ? sq + "/Hz" : sq;
}

namespace {

const char* const kWindowWords[] = {"rectangular", "Hanning",  "Hamming",    "flat-top",
                                    "Bartlett",    "Blackman", "exponential"};
const char* const kQuantityWords[] = {"peak", "RMS", "power", "density"};

// What a line contributes to a band's mean square before the window's noise
// bandwidth is divided out. A line of one real term (half the sampling rate)
// holds its amplitude as the RMS, and its power as the mean square.
double LineMeanSquare(TSpectrumQuantity Quantity, double Value, bool RealTerm) {
  switch (Quantity) {
    case sqPeak:
      return RealTerm ? Value * Value : Value * Value / 2;
    case sqRMS:
      return Value * Value;
    case sqPower:
      return RealTerm ? Value : Value / 2;
    case sqDensity:
      return Value;
  }
  return 0;
}

}  // namespace

std::string TSpectrumFacts::ToString() const {
  const int q = Quantity >= sqPeak && Quantity <= sqDensity ? Quantity : sqPeak;
  char text[512];
  std::snprintf(text, sizeof text,
                "%s in %s; %s window (coherent gain %.4g, noise bandwidth %.4g lines = %.4g Hz); "
                "%d lines of %.6g Hz from %d samples; scale %.6g; %u average%s; ",
                kQuantityWords[q], Unit.c_str(), kWindowWords[Window.Window], Window.CoherentGain,
                Window.NoiseBandwidthLines, NoiseBandwidthHz, static_cast<int>(Lines), LineSpacing,
                static_cast<int>(SegmentLength), ScaleFactor, static_cast<unsigned>(Averages),
                Averages == 1 ? "" : "s");
  std::string s = text;
  if (!Decibel) {
    s += "linear";
  } else if (DBRelativeToMax) {
    s += "dB re strongest line";
  } else {
    std::snprintf(text, sizeof text, "dB re %.6g %s", DBReference, Unit.c_str());
    s += text;
  }
  return s;
}

TSpectrumFacts DescribeSpectrum(const TAmpltAnalysis& Analysis) {
  TSpectrumFacts f;
  switch (Analysis.SpectrumType()) {
    case atRMS:
      f.Quantity = sqRMS;
      break;
    case atPower:
      f.Quantity = sqPower;
      break;
    default:
      f.Quantity = sqPeak;
      break;
  }
  const TSpectrumPoint* point = Analysis.MPoint();
  f.Unit = SpectrumUnit(f.Quantity, point != nullptr ? point->SensorUnits() : std::string());
  f.ScaleFactor = Analysis.ScaleFactor();
  f.Averages = Analysis.Averaging() == avNone ? 1u : Analysis.AveragedSpectrum();
  // Averages stay linear: the analysis skips the decibel conversion then.
  f.Decibel = Analysis.Logarithmic() && Analysis.Averaging() == avNone;
  f.DBRelativeToMax = f.Decibel && Analysis.LogType() == ltAbsolute;
  f.DBReference = f.DBRelativeToMax ? 0 : 1;
  if (point != nullptr) {
    f.SegmentLength = point->TimeSignal()->Length();
    f.Lines = point->Spectrum()->Length();
    if (point->SampleTime() > 0) f.LineSpacing = 1.0 / static_cast<double>(point->SampleTime());
  }
  // A record shorter than the point is windowed over its own samples: the
  // window's noise bandwidth spans more of the padded transform's lines.
  const int32_t own = Analysis.RecordLength() > 0 && Analysis.RecordLength() < f.SegmentLength
                          ? Analysis.RecordLength()
                          : f.SegmentLength;
  f.Window = WindowFactsOf(Analysis.Window(), own);
  if (own > 0 && own < f.SegmentLength)
    f.Window.NoiseBandwidthLines *= static_cast<double>(f.SegmentLength) / own;
  // With a record length the analysis corrects by the weights' own sum.
  if (Analysis.RecordLength() > 0 && (own < f.SegmentLength || f.Window.Window == wtExponent) &&
      f.Window.CoherentGain > 0)
    f.Window.AmplitudeCorrection = f.SegmentLength / (f.Window.CoherentGain * own);
  f.NoiseBandwidthHz = f.Window.NoiseBandwidthLines * f.LineSpacing;
  return f;
}

double BandMeanSquare(const TSpectrumFacts& Facts, const float* Lines, int32_t Count, double FLow,
                      double FHigh) {
  if (Lines == nullptr || Count <= 1 || Facts.Decibel || !(Facts.LineSpacing > 0)) return 0;
  if (!(FLow <= FHigh)) return 0;
  const double df = Facts.LineSpacing;
  // The first and last lines inside the band; computed in double so that a
  // band edge on a line includes it.
  double first = std::ceil(FLow / df - 1e-9);
  double last = std::floor(FHigh / df + 1e-9);
  if (first < 1) first = 1;
  if (last > Count - 1) last = Count - 1;
  if (first > last) return 0;
  // A spectrum of SegmentLength / 2 + 1 lines ends on the line at half the
  // sampling rate (the Welch analysis's); the spectrum analysis's lines stop
  // one line short of it.
  const int64_t nyquist =
      Facts.Lines == Facts.SegmentLength / 2 + 1 ? Facts.SegmentLength / 2 : int64_t{-1};
  double sum = 0;
  for (int32_t k = static_cast<int32_t>(first); k <= static_cast<int32_t>(last); ++k)
    sum += LineMeanSquare(Facts.Quantity, Lines[k], k == nyquist);
  if (Facts.Quantity == sqDensity) return sum * df;
  const double enbw = Facts.Window.NoiseBandwidthLines;
  return enbw > 0 ? sum / enbw : 0;
}

double BandRms(const TSpectrumFacts& Facts, const float* Lines, int32_t Count, double FLow,
               double FHigh) {
  const double ms = BandMeanSquare(Facts, Lines, Count, FLow, FHigh);
  // A negative mean square comes only from negative power lines (a negative
  // ScaleFactor); it has no root.
  return std::sqrt(ms);
}

void LinesToDecibels(TSpectrumQuantity Quantity, float* Lines, int32_t Count, double Span,
                     bool RelativeToStrongest) {
  if (Lines == nullptr || Count <= 0) return;
  const double factor = Quantity == sqPower || Quantity == sqDensity ? 10 : 20;
  double strongest = 0;
  for (int32_t k = 0; k < Count; ++k)
    if (Lines[k] > strongest) strongest = Lines[k];
  const double span = std::isfinite(Span) && Span > 0 ? Span : 120;
  double reference = 1, floor = -span;
  if (strongest > 0) {
    if (RelativeToStrongest)
      reference = strongest;
    else
      floor = factor * std::log10(strongest) - span;
  }
  for (int32_t k = 0; k < Count; ++k) {
    const double x = Lines[k];
    double level = std::numeric_limits<double>::quiet_NaN();  // no logarithm
    if (x == 0)
      level = floor;
    else if (x > 0)
      level = std::max(floor, factor * std::log10(x / reference));
    Lines[k] = static_cast<float>(level);
  }
}

void IntegrateSpectrum(const TSpectrumFacts& Facts, float* Lines, int32_t Count, int32_t Times,
                       double CutOff, double Scale) {
  if (Lines == nullptr || Count <= 0 || Times < 0 || Times > 4 || Facts.Decibel) return;
  if (!(Facts.LineSpacing > 0)) return;
  const bool squared = Facts.Quantity == sqPower || Facts.Quantity == sqDensity;
  const double scale = squared ? Scale * Scale : Scale;
  for (int32_t k = 0; k < Count; ++k) {
    const double f = k * Facts.LineSpacing;
    if (Times > 0 && (k == 0 || f < CutOff)) {
      Lines[k] = 0;
      continue;
    }
    double g = 1;
    const double omega = 2 * std::numbers::pi * f;
    for (int32_t t = 0; t < Times; ++t) g *= squared ? omega * omega : omega;
    Lines[k] = static_cast<float>(Lines[k] * scale / g);
  }
}

}  // namespace vandrel
