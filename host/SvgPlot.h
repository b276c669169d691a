// Line plots written as SVG by the program itself, so that a result can be
// looked at in any browser without a plotting package.
#pragma once

#include <string>
#include <vector>

namespace vandrel::host {

struct TPlotSeries {
  std::string Label;         // legend text
  std::vector<double> X, Y;  // equal lengths; non-finite points are left out
};

// A horizontal band behind the traces (an alarm zone), from Low to High in
// the units of the y axis.
struct TPlotBand {
  double Low, High;
  std::string Colour, Label;
};

// A point marked and labelled on the plot (a strong spectral line).
struct TPlotNote {
  double X, Y;
  std::string Text;
};

struct TPlot {
  std::string Title, Subtitle, XLabel, YLabel;
  std::vector<TPlotSeries> Series;
  std::vector<TPlotBand> Bands;
  std::vector<TPlotNote> Notes;
  bool Markers = false;    // a dot at every point (few points, as records)
  bool Waterfall = false;  // each series above the one before, not overlaid
  bool IntegerX = false;   // x ticks at whole numbers only (record numbers)
};

// Refuses, as a usage error, a plot file whose name does not end in ".svg"
// (in any letter case): a plot is written as SVG only, and a name such as
// x.png would hold SVG under a name that promises a picture of another kind.
void CheckPlotName(const std::string& File);

// Writes Plot to File (checked by CheckPlotName first). Each series becomes one <polyline
// class="trace">; a series with more points than the plot has pixels is drawn as its envelope (the
// smallest and largest value in each pixel column), so that no peak is lost. Raises EInOutError
// when File cannot be written.
void WritePlotSvg(const TPlot& Plot, const std::string& File);

}  // namespace vandrel::host
