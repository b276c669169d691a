// vandrel generate: write test signals from the signal generator as a
// recording, so that users can make recordings with known content.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "OptionValues.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/Storing.h"

namespace vandrel::host {

namespace {

struct TGenerateOptions {
  std::string File;
  TSignalType Type = stSine;
  // Components 1 to 3; unset ones keep the generator's defaults.
  std::vector<float> Freq, Amp, Phase, Offset;
  bool Harmonic = false;
  float FDV = 1;
  int Length = 4096;
  float Span = 1;
  int Records = 1;
  bool RealTime = false;
};

TGenerateOptions ParseOptions(const std::vector<std::string>& Args) {
  TGenerateOptions o;
  TArgs a(Args);
  while (a.More()) {
    const std::string arg = a.Next();
    if (a.Is("--type"))
      o.Type =
          static_cast<TSignalType>(ParseEnumOption("signal type", a.Value(), SignalTypeNames()));
    else if (a.Is("--freq"))
      o.Freq = ParseFloatList("frequency", a.Value(), 3);
    else if (a.Is("--amp"))
      o.Amp = ParseFloatList("amplitude", a.Value(), 3);
    else if (a.Is("--phase"))
      o.Phase = ParseFloatList("phase", a.Value(), 3);
    else if (a.Is("--offset"))
      o.Offset = ParseFloatList("offset", a.Value(), 3);
    else if (a.Is("--harmonic"))
      o.Harmonic = true;
    else if (a.Is("--fdv"))
      o.FDV = ParseFloatOption("frequency divisor", a.Value());
    else if (a.Is("--length"))
      o.Length = ParseIntOption("length", a.Value(), 1, TRecordingWriter::MaxBinCount);
    else if (a.Is("--span"))
      o.Span = ParseFloatOption("span", a.Value());
    else if (a.Is("--records"))
      o.Records = ParseIntOption("record count", a.Value(), 1, TRecordingWriter::MaxRecords);
    else if (a.Is("--realtime"))
      o.RealTime = true;
    else if (a.IsOption())
      throw EUsageError("unknown option '" + arg + "'");
    else if (o.File.empty())
      o.File = arg;
    else
      throw EUsageError("more than one output file");
  }
  if (o.File.empty()) throw EUsageError("give the recording to write, OUT.sgl or OUT.bin");
  const std::string ext = std::filesystem::path(o.File).extension().string();
  if (ext != ".sgl" && ext != ".bin")
    throw EUsageError("unsupported file type '" + ext + "' (accepted: .sgl, .bin)");
  if (ext == ".sgl" && o.Length > TRecordingWriter::MaxSglCount)
    throw EUsageError("invalid length '" + std::to_string(o.Length) +
                      "' (a .sgl record holds at most " +
                      std::to_string(TRecordingWriter::MaxSglCount) + " samples)");
  if (!(o.Span > 0)) throw EUsageError("invalid span '" + std::to_string(o.Span) + "' (above 0)");
  return o;
}

void Configure(TSignalGeneration& g, const TGenerateOptions& o) {
  using TSetter = void (TSignalGeneration::*)(float);
  auto set = [&g](const std::vector<float>& Values, std::initializer_list<TSetter> Setters) {
    auto s = Setters.begin();
    for (float v : Values) (g.*(*s++))(v);
  };
  g.SetSignalType(o.Type);
  set(o.Freq, {&TSignalGeneration::SetSF1, &TSignalGeneration::SetSF2, &TSignalGeneration::SetSF3});
  set(o.Amp, {&TSignalGeneration::SetSA1, &TSignalGeneration::SetSA2, &TSignalGeneration::SetSA3});
  set(o.Phase,
      {&TSignalGeneration::SetSP1, &TSignalGeneration::SetSP2, &TSignalGeneration::SetSP3});
  set(o.Offset,
      {&TSignalGeneration::SetDC1, &TSignalGeneration::SetDC2, &TSignalGeneration::SetDC3});
  // The triangle, square and chirp run at frequency times span cycles per
  // second (their phase advance holds the span twice, the sine types' once):
  // a frequency divided by the span gives them the frequency asked for.
  if (o.Type == stTriangle || o.Type == stSquare || o.Type == stChirp) {
    g.SetSF1(g.SF1() / o.Span);
    g.SetSF2(g.SF2() / o.Span);
  }
  g.SetHarmonic(o.Harmonic);
  g.SetFDV(o.FDV);
  g.SetRealTime(o.RealTime);
}

void CheckGenerate(const std::vector<std::string>& Args) {
  ParseOptions(Args);
}

int RunGenerate(const std::vector<std::string>& Args) {
  const TGenerateOptions o = ParseOptions(Args);
  // A time point keeps the length as given (a spectrum point would round it
  // up to a power of two).
  TTimePoint point;
  point.SetLength(o.Length);
  point.SetSampleTime(o.Span);
  if (point.TimeSignal()->Length() != o.Length)
    throw std::runtime_error("no memory for a record of " + std::to_string(o.Length) + " samples");
  TSignalGeneration generator;
  generator.SetMPoint(&point);
  Configure(generator, o);

  TRecordingWriter writer(o.File);
  const float* data = point.TimeSignal()->Data();
  for (int k = 1; k <= o.Records; ++k) {
    generator.ProcessData();
    if (generator.ParameterError())
      throw std::runtime_error("the signal generator refused the parameters (type " +
                               EnumOptionName(SignalTypeNames()[o.Type]) +
                               "; amplitude 1 and either frequency 1 or offset 1 must not be 0)");
    if (!std::all_of(data, data + o.Length, [](float x) { return std::isfinite(x); }))
      throw std::runtime_error("record " + std::to_string(k) +
                               ": the generated signal is not finite (amplitudes too large?)");
    writer.WriteRecord(point);
  }
  writer.Close();
  std::printf("%s: %d record%s of %d samples over %g s, %s%s\n", o.File.c_str(), o.Records,
              o.Records == 1 ? "" : "s", o.Length, static_cast<double>(o.Span),
              EnumOptionName(SignalTypeNames()[o.Type]).c_str(),
              o.RealTime && o.Records > 1 ? ", continuous" : "");
  return exSuccess;
}

}  // namespace

extern const TCommand GenerateCommand = {
    "generate",
    "write test signals from the signal generator as a .sgl or .bin recording",
    "usage: vandrel generate OUT.sgl|OUT.bin [options]\n"
    "\n"
    "Runs the signal generator and writes each block it makes as one record of a\n"
    "recording, which the file reader plays back sample for sample. Lists give\n"
    "components 1 to 3 (\"--freq 50,120\"); components not given are 0, except\n"
    "frequency 1 and amplitude 1, which are 1.\n"
    "\n"
    "  OUT                 the recording to write: .sgl (text) or .bin (binary)\n"
    "  --type NAME         sine (default; the sum of the three components), impuls,\n"
    "                      triangle, square, chirp (from frequency 1 to frequency 2),\n"
    "                      multiply, delta, randomnoise, gaussnoise\n"
    "  --freq F1[,F2,F3]   frequencies in Hz (cycles per second of --span)\n"
    "  --amp A1[,A2,A3]    amplitudes (peak values)\n"
    "  --phase P1[,P2,P3]  phases in degrees\n"
    "  --offset D1[,D2,D3] offsets, added together; for randomnoise D1/10 and D2/10\n"
    "                      are the bounds, for gaussnoise the mean and the standard\n"
    "                      deviation\n"
    "  --harmonic          components 2 and 3 at twice and three times F1 (sine)\n"
    "  --fdv D             divide the frequencies of the sine types by D (default 1)\n"
    "  --length N          samples per record (default 4096)\n"
    "  --span T            seconds per record (default 1)\n"
    "  --records K         number of records, 1 to 9999 (default 1)\n"
    "  --realtime          each record continues the signal where the one before\n"
    "                      ended; without it every record starts anew\n",
    CheckGenerate,
    RunGenerate,
};

}  // namespace vandrel::host
