/*
 * Draws a TPlot as a fixed-size SVG picture and writes it to a file. FitFrame first derives the
 * shown ranges from every finite series value and band end. The Write functions then append to one
 * in-memory stream in drawing order: bands, axes, traces, notes and legend, so later parts paint
 * over earlier ones. TFrame maps data to picture coordinates and clamps y, and text goes through
 * Escape. The finished text is written in one go, and a bad file name or failed write throws.
 */
#include "SvgPlot.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <sstream>

#include "Command.h"
#include "OptionValues.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel::host {

namespace {

constexpr double kWidth = 960, kHeight = 540;
constexpr double kLeft = 90, kRight = 180, kTop = 64, kBottom = 64;  // the legend sits right
// The plot area is 690 by 412 picture units; the wide right margin leaves room for the legend.
constexpr double kPlotW = kWidth - kLeft - kRight, kPlotH = kHeight - kTop - kBottom;

// Distinct colours that stay apart for the colour-blind (Okabe and Ito).
const char* const kColours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                "#E69F00", "#56B4E9", "#000000", "#F0E442"};

// XML's special characters are escaped and control bytes other than tab are dropped, so a newline
// in a label vanishes rather than breaking the text.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control characters are not allowed in XML 1.0 text.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

// Coordinates are printed to two decimals.
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

std::string Label(double v) {
  char b[32];
  // Values within 1e-12 of zero print as 0, so a tick reached by summing steps shows 0 rather than
  // a tiny residue.
  std::snprintf(b, sizeof b, "%g", std::abs(v) < 1e-12 ? 0.0 : v);
  return b;
}

// Tick step of 1, 2 or 5 times a power of ten giving about Target ticks.
double TickStep(double Span, int Target) {
  // A span that is zero, negative or NaN gives step 1.
  if (!(Span > 0)) return 1;
  const double raw = Span / Target;
  // p is the power of ten at or below the raw step. Span 100 with Target 8 gives raw 12.5, p 10
  // and step 20. A raw 6.17 passes 1, 2 and 5 and falls through to step 10.
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

struct TRange {
  double Lo = std::numeric_limits<double>::infinity();
  double Hi = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    // Non-finite values, such as the open ends of bands, never widen the range.
    if (!std::isfinite(v)) return;
    Lo = std::min(Lo, v);
    Hi = std::max(Hi, v);
  }
  // Never empty, never of zero width.
  void Settle() {
    // A range that saw no value (Lo still infinity) becomes 0 to 1. A range of zero width widens
    // by a tenth of |Lo|, at least 1: 50 to 50 becomes 45 to 55, and 0 to 0 becomes -1 to 1.
    if (!(Lo <= Hi)) Lo = 0, Hi = 1;
    if (Hi - Lo < 1e-30) {
      const double d = std::max(std::abs(Lo) * 0.1, 1.0);
      Lo -= d;
      Hi += d;
    }
  }
};

// Where the data lands: the ranges shown on both axes, the lift of a
// waterfall, and the mapping from data to picture coordinates.
struct TFrame {
  double XLo = 0, XHi = 1, YLo = 0, YHi = 1;
  double Lift = 0;  // a waterfall's step between series, in y units
  double X(double x) const { return kLeft + (x - XLo) / (XHi - XLo) * kPlotW; }
  // Y is inverted because SVG y grows downward, so YHi maps to kTop.
  double Y(double y) const { return kTop + (YHi - y) / (YHi - YLo) * kPlotH; }
  // Clamping puts out-of-range points and band ends on the plot's edge.
  double ClampY(double y) const { return std::clamp(y, YLo, YHi); }
};

TFrame FitFrame(const TPlot& Plot) {
  TRange xr, yr;
  for (const TPlotSeries& s : Plot.Series) {
    for (double x : s.X) xr.Add(x);
    for (double y : s.Y) yr.Add(y);
  }
  for (const TPlotBand& b : Plot.Bands) {
    yr.Add(b.Low);  // an open end (an infinity) is left out
    yr.Add(b.High);
  }
  xr.Settle();
  yr.Settle();
  if (Plot.Markers) {  // room for the dots at both ends
    // 4% of the x range is added on each side, so markers at the ends are not cut by the clip.
    const double pad = (xr.Hi - xr.Lo) * 0.04;
    xr.Lo -= pad;
    xr.Hi += pad;
  }
  // A waterfall lifts each series by a share of the range of one.
  const size_t count = Plot.Series.size();
  TFrame f;
  // Three series over 0 to 4 give Lift 4 × 0.5 / 2 = 1, and the top then rises to 6 so the last
  // lifted series fits.
  f.Lift = Plot.Waterfall && count > 1 ? (yr.Hi - yr.Lo) * 0.5 / (count - 1) : 0;
  double yHi = yr.Hi + f.Lift * (count > 0 ? count - 1 : 0);
  double yLo = yr.Lo;
  // With levels 2 to 10 the bottom 2 is below 0.3 × 10, so the axis starts at 0; a waterfall keeps
  // its own bottom.
  if (yLo > 0 && yLo < 0.3 * yHi && !Plot.Waterfall) yLo = 0;  // levels read from zero
  const double yPad = (yHi - yLo) * 0.06;
  yHi += yPad;
  // A zero bottom gets no padding, so the axis starts exactly at zero; the top always gets 6%.
  if (yLo != 0) yLo -= yPad;
  f.XLo = xr.Lo;
  f.XHi = xr.Hi;
  f.YLo = yLo;
  f.YHi = yHi;
  return f;
}

void WriteHeader(std::ostream& o, const TPlot& Plot) {
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
    << "\" viewBox=\"0 0 " << kWidth << " " << kHeight
    << "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"12\">\n"
    << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
    << "<text x=\"" << kLeft << "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">"
    << Escape(Plot.Title) << "</text>\n";
  if (!Plot.Subtitle.empty())
    o << "<text x=\"" << kLeft << "\" y=\"44\" fill=\"#444\">" << Escape(Plot.Subtitle)
      << "</text>\n";
}

// Bands first, behind everything.
void WriteBands(std::ostream& o, const TPlot& Plot, const TFrame& f) {
  o << "<g class=\"bands\">\n";
  for (const TPlotBand& b : Plot.Bands) {
    // A band wholly outside the y range clamps to zero height and is skipped. The band's label
    // sits at the top right inside it.
    const double top = f.Y(f.ClampY(b.High)), bottom = f.Y(f.ClampY(b.Low));
    if (bottom - top <= 0) continue;
    o << "<rect class=\"band\" x=\"" << Num(kLeft) << "\" y=\"" << Num(top) << "\" width=\""
      << Num(kPlotW) << "\" height=\"" << Num(bottom - top) << "\" fill=\"" << b.Colour
      << "\" fill-opacity=\"0.18\"><title>" << Escape(b.Label) << "</title></rect>\n";
    o << "<text x=\"" << Num(kLeft + kPlotW - 6) << "\" y=\"" << Num(top + 14)
      << "\" text-anchor=\"end\" fill=\"#555\">" << Escape(b.Label) << "</text>\n";
  }
  o << "</g>\n";
}

// Grid, ticks and labels.
void WriteAxes(std::ostream& o, const TPlot& Plot, const TFrame& f) {
  o << "<g class=\"axes\" stroke=\"#000\">\n";
  double xs = TickStep(f.XHi - f.XLo, 8);
  // Integer x axes step by whole numbers, at least 1.
  if (Plot.IntegerX) xs = std::max(1.0, std::round(xs));
  // The first tick is the first multiple of the step at or above the lower end. The tiny tolerance
  // keeps the last tick when summed steps overshoot the upper end by rounding.
  for (double t = std::ceil(f.XLo / xs) * xs; t <= f.XHi + xs * 1e-9; t += xs) {
    const double x = f.X(t);
    o << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(kTop) << "\" x2=\"" << Num(x) << "\" y2=\""
      << Num(kTop + kPlotH) << "\" stroke=\"#ddd\"/>\n"
      << "<text x=\"" << Num(x) << "\" y=\"" << Num(kTop + kPlotH + 18)
      << "\" text-anchor=\"middle\" stroke=\"none\">" << Label(t) << "</text>\n";
  }
  const double ys = TickStep(f.YHi - f.YLo, 6);
  for (double t = std::ceil(f.YLo / ys) * ys; t <= f.YHi + ys * 1e-9; t += ys) {
    const double y = f.Y(t);
    o << "<line x1=\"" << Num(kLeft) << "\" y1=\"" << Num(y) << "\" x2=\"" << Num(kLeft + kPlotW)
      << "\" y2=\"" << Num(y) << "\" stroke=\"#ddd\"/>\n"
      << "<text x=\"" << Num(kLeft - 8) << "\" y=\"" << Num(y + 4)
      << "\" text-anchor=\"end\" stroke=\"none\">" << Label(t) << "</text>\n";
  }
  o << "<rect class=\"frame\" x=\"" << Num(kLeft) << "\" y=\"" << Num(kTop) << "\" width=\""
    << Num(kPlotW) << "\" height=\"" << Num(kPlotH) << "\" fill=\"none\"/>\n"
    << "<text class=\"xlabel\" x=\"" << Num(kLeft + kPlotW / 2) << "\" y=\"" << Num(kHeight - 18)
    << "\" text-anchor=\"middle\" stroke=\"none\" font-size=\"14\">" << Escape(Plot.XLabel)
    << "</text>\n"
    << "<text class=\"ylabel\" transform=\"translate(22 " << Num(kTop + kPlotH / 2)
    << ") rotate(-90)\" text-anchor=\"middle\" stroke=\"none\" font-size=\"14\">"
    << Escape(Plot.YLabel) << "</text>\n"
    << "</g>\n";
}

// Series Index as one polyline, lifted by Up; with more points than the plot
// has pixel columns, as the smallest and largest value of each column.
void WriteTrace(std::ostream& o, const TPlot& Plot, const TFrame& f, size_t Index) {
  const TPlotSeries& s = Plot.Series[Index];
  // Colours repeat after eight series, so series 9 reuses the first colour.
  const char* colour = kColours[Index % std::size(kColours)];
  const double up = f.Lift * static_cast<double>(Index);
  const size_t n = std::min(s.X.size(), s.Y.size());
  o << "<polyline class=\"trace\" data-series=\"" << Index + 1 << "\" fill=\"none\" stroke=\""
    << colour << "\" stroke-width=\"1.3\" stroke-linejoin=\"round\" points=\"";
  // Envelope mode starts above 1380 points, twice the plot's width in units.
  const bool envelope = n > 2 * static_cast<size_t>(kPlotW);
  int column = -1;
  double lo = 0, hi = 0, colX = 0;
  // flush emits the column's maximum, then its minimum only if the two differ, both lifted by up.
  // Before the first column it does nothing.
  auto flush = [&] {
    if (column < 0) return;
    o << Num(colX) << "," << Num(f.Y(f.ClampY(hi + up))) << " ";
    if (lo != hi) o << Num(colX) << "," << Num(f.Y(f.ClampY(lo + up))) << " ";
  };
  for (size_t j = 0; j < n; ++j) {
    // Non-finite points are skipped, so the line joins across them rather than breaking.
    if (!std::isfinite(s.X[j]) || !std::isfinite(s.Y[j])) continue;
    const double x = f.X(s.X[j]);
    if (!envelope) {
      o << Num(x) << "," << Num(f.Y(f.ClampY(s.Y[j] + up))) << " ";
      continue;
    }
    // Columns come from truncating the picture x, one per unit, and points in the same column fold
    // into lo and hi.
    const int c = static_cast<int>(x);
    if (c != column) {
      flush();
      column = c;
      colX = c;
      lo = hi = s.Y[j];
    } else {
      lo = std::min(lo, s.Y[j]);
      hi = std::max(hi, s.Y[j]);
    }
  }
  flush();
  o << "\"/>\n";
  // Markers are drawn for every finite point, even when the line is drawn as an envelope.
  if (Plot.Markers)
    for (size_t j = 0; j < n; ++j)
      if (std::isfinite(s.X[j]) && std::isfinite(s.Y[j]))
        o << "<circle cx=\"" << Num(f.X(s.X[j])) << "\" cy=\"" << Num(f.Y(f.ClampY(s.Y[j] + up)))
          << "\" r=\"3.5\" fill=\"" << colour << "\"/>\n";
}

// The traces, clipped to the plot area.
void WriteTraces(std::ostream& o, const TPlot& Plot, const TFrame& f) {
  // The clip path limits lines and markers to the plot rectangle, which matters for x since only y
  // is clamped.
  o << "<defs><clipPath id=\"area\"><rect x=\"" << Num(kLeft) << "\" y=\"" << Num(kTop)
    << "\" width=\"" << Num(kPlotW) << "\" height=\"" << Num(kPlotH)
    << "\"/></clipPath></defs>\n<g clip-path=\"url(#area)\">\n";
  for (size_t i = 0; i < Plot.Series.size(); ++i) WriteTrace(o, Plot, f, i);
  o << "</g>\n";
}

// Notes: a marker and a label above it, kept inside the plot.
void WriteNotes(std::ostream& o, const TPlot& Plot, const TFrame& f) {
  o << "<g class=\"notes\" font-size=\"11\">\n";
  for (const TPlotNote& n : Plot.Notes) {
    if (!std::isfinite(n.X) || !std::isfinite(n.Y)) continue;
    const double x = f.X(n.X), y = f.Y(f.ClampY(n.Y));
    // The label is kept 40 units from each side and at least 12 below the top, while the triangle
    // stays at the point itself.
    const double tx = std::clamp(x, kLeft + 40, kLeft + kPlotW - 40);
    const double ty = std::max(y - 8, kTop + 12);
    // A small triangle, pointing down, with its tip just above the point.
    o << "<path d=\"M" << Num(x) << " " << Num(y - 1) << " l-4 -6 h8 z\" fill=\"#333\"/>\n"
      << "<text x=\"" << Num(tx) << "\" y=\"" << Num(ty) << "\" text-anchor=\"middle\">"
      << Escape(n.Text) << "</text>\n";
  }
  o << "</g>\n";
}

// Legend at the right of the plot.
void WriteLegend(std::ostream& o, const TPlot& Plot) {
  o << "<g class=\"legend\">\n";
  const size_t count = Plot.Series.size();
  // At most 24 entries fit beside the plot; the rest are counted in one line.
  const size_t shown = std::min<size_t>(count, 24);
  for (size_t i = 0; i < shown; ++i) {
    const double y = kTop + 10 + 18 * static_cast<double>(i);
    o << "<line x1=\"" << Num(kLeft + kPlotW + 14) << "\" y1=\"" << Num(y) << "\" x2=\""
      << Num(kLeft + kPlotW + 36) << "\" y2=\"" << Num(y) << "\" stroke=\""
      << kColours[i % std::size(kColours)] << "\" stroke-width=\"2.5\"/>\n"
      << "<text x=\"" << Num(kLeft + kPlotW + 42) << "\" y=\"" << Num(y + 4) << "\">"
      << Escape(Plot.Series[i].Label) << "</text>\n";
  }
  if (count > shown)
    o << "<text x=\"" << Num(kLeft + kPlotW + 14) << "\" y=\"" << Num(kTop + 10 + 18 * 24.0)
      << "\">and " << count - shown << " more</text>\n";
  o << "</g>\n</svg>\n";
}

// Text as the whole content of File; the error names the system's reason
// (no such folder, permission denied, is a directory, disk full).
void WriteWholeFile(const std::string& File, const std::string& Text) {
  // errno is cleared first, so the code read after a failed fopen belongs to this call.
  errno = 0;
  std::FILE* out = std::fopen(File.c_str(), "wb");
  if (out == nullptr) {
    const int code = errno;
    throw EInOutError(FileErrorText("create", File, code), code);
  }
  const bool written = std::fwrite(Text.data(), 1, Text.size(), out) == Text.size();
  // A short write without errno is reported as EIO. A close failure is reported only when the
  // write itself succeeded, since buffered data may fail to reach the file at close.
  int code = written ? 0 : (errno != 0 ? errno : EIO);
  if (std::fclose(out) != 0 && code == 0) code = errno != 0 ? errno : EIO;
  if (code != 0) throw EInOutError(FileErrorText("write", File, code), code);
}

}  // namespace

void CheckPlotName(const std::string& File) {
  // The check ignores case, so a.SVG passes. The name after the last slash must be longer than the
  // suffix, so plots/.svg is refused. Only '/' is taken as a folder separator here.
  const std::string tail = LowerCase(File.size() >= 4 ? File.substr(File.size() - 4) : File);
  const size_t slash = File.find_last_of('/');
  const std::string base = slash == std::string::npos ? File : File.substr(slash + 1);
  if (tail != ".svg" || base.size() <= 4)
    throw EUsageError("the plot '" + File + "' is not named FILE.svg (plots are written as SVG)");
}

void WritePlotSvg(const TPlot& Plot, const std::string& File) {
  // The name is checked before any drawing, and the file is touched only after the whole picture
  // has been built in memory.
  CheckPlotName(File);
  const TFrame frame = FitFrame(Plot);
  std::ostringstream o;
  WriteHeader(o, Plot);
  WriteBands(o, Plot, frame);
  WriteAxes(o, Plot, frame);
  WriteTraces(o, Plot, frame);
  WriteNotes(o, Plot, frame);
  WriteLegend(o, Plot);
  WriteWholeFile(File, o.str());
}

}  // namespace vandrel::host
