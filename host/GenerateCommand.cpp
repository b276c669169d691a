// vandrel generate: write test signals from the signal generator as a
// recording, so that users can make recordings with known content.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "OptionValues.h"
#include "RecordingOutput.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/Storing.h"
#include "vandrel/recordings/Recording.h"

namespace vandrel::host {

namespace {

// Formats with %g (six significant digits, so 1234567 reads "1.23457e+06"); used only to build
// messages.
std::string Number(double V) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", V);
  return text;
}

// Filled by ParseOptions; the defaults give one sine record of 4096 samples over 1 s, a sampling
// rate of 4096 Hz.
struct TGenerateOptions {
  std::string File;
  TSignalType Type = stSine;
  // Components 1 to 3; unset ones keep the generator's defaults.
  std::vector<float> Freq, Amp, Phase, Offset;
  bool Harmonic = false;
  // TopFrequency reads 0 as 1 and uses the magnitude, so a negative divisor gives the same Nyquist
  // check as a positive one.
  float FDV = 1;
  // ParseOptions keeps it within 1 to MaxBinCount, and a .sgl output also within MaxSglCount.
  int Length = 4096;
  float Span = 1;
  int Records = 1;
  // The closing summary adds ", continuous" only when this is set and more than one record is
  // written.
  bool RealTime = false;
  std::string Units;  // the unit a sound file, universal file or CSV table names
  // Filled by ParseOutputOption; ParseOptions refuses its encoding and binary settings unless the
  // output is a channel file.
  TOutputOptions Output;
};

// The highest frequency a signal of the options holds, in Hz, and where it
// comes from; 0 for the types without a frequency (delta, noise).
struct TTopFrequency {
  // A magnitude. It stays 0 when nothing is considered, and 0 never exceeds the Nyquist frequency,
  // so such types always pass.
  double Hz = 0;
  std::string Source;
};

// Picks the largest frequency over the components whose amplitude is not 0. Example: --freq 50,120
// with only --amp 1 gives a = {1, 0, 0}, so only component 1 counts and the answer is 50 Hz,
// "frequency 1"; with --amp 1,1 it is 120 Hz, "frequency 2".
TTopFrequency TopFrequency(const TGenerateOptions& O) {
  // The list's I-th value, or Default when the list is shorter than I + 1.
  auto item = [](const std::vector<float>& V, size_t I, double Default) {
    return I < V.size() ? static_cast<double>(V[I]) : Default;
  };
  // The generator's defaults: frequency 1 and amplitude 1 are 1, the rest 0.
  const double f[3] = {item(O.Freq, 0, 1), item(O.Freq, 1, 0), item(O.Freq, 2, 0)};
  const double a[3] = {item(O.Amp, 0, 1), item(O.Amp, 1, 0), item(O.Amp, 2, 0)};
  const double fdv = std::fabs(O.FDV == 0 ? 1.0 : static_cast<double>(O.FDV));
  // Only sine, impuls and multiply divide by fdv, so only their sources name the divisor.
  const std::string divided = fdv != 1 ? " / fdv" : "";
  TTopFrequency top;
  // Replaces the answer only when a frequency is strictly larger, so on a tie the earlier source
  // is the one named.
  auto consider = [&top](double Hz, const std::string& Source) {
    if (std::fabs(Hz) > top.Hz) top = {std::fabs(Hz), Source};
  };
  switch (O.Type) {
    case stSine:
      for (int j = 0; j < 3; ++j)
        if (a[j] != 0) {
          // Components 2 and 3 are taken at 2 and 3 times frequency 1, and their own amplitudes
          // decide whether they count. Example: --freq 100 --harmonic --amp 1,0,0.5 gives 300 Hz,
          // "3 x frequency 1".
          if (O.Harmonic)
            consider((j + 1) * f[0] / fdv,
                     (j == 0 ? "frequency 1" : std::to_string(j + 1) + " x frequency 1") + divided);
          else
            consider(f[j] / fdv, "frequency " + std::to_string(j + 1) + divided);
        }
      break;
    // Example: --freq 10 --amp 1,1 gives term 1 at 10 Hz and term 2 at 2 x 1 = 2 Hz, because
    // frequency 2 is 0 and is read as 1. The answer is 10 Hz.
    case stImpuls:
      // Term j is sin(j x) / x: its band reaches j times its frequency (1
      // where none is given).
      for (int j = 0; j < 3; ++j)
        if (a[j] != 0)
          consider((j + 1) * (f[j] == 0 ? 1.0 : f[j]) / fdv,
                   "impuls term " + std::to_string(j + 1) + ": " +
                       (j == 0 ? "" : std::to_string(j + 1) + " x ") + "frequency " +
                       std::to_string(j + 1) + divided);
      break;
    case stTriangle:
    case stSquare:
      // Only the fundamental is checked, neither its harmonics nor the divisor, as the help
      // states.
      consider(f[0], "frequency 1");
      break;
    case stChirp:
      // Both ends of the sweep count whatever the amplitudes are, and unset ends are the defaults
      // 1 and 0.
      consider(f[0], "frequency 1, where the chirp starts");
      consider(f[1], "frequency 2, where the chirp ends");
      break;
    // Example: --freq 50,120 --amp 1,1 gives 50 + 120 = 170 Hz. A component with amplitude or
    // frequency 0 leaves only the other one's frequency.
    case stMultiply:
      // The product of two sines holds their sum and difference frequencies.
      if (a[1] == 0 || f[1] == 0)
        consider(f[0] / fdv, "frequency 1" + divided);
      else if (a[0] == 0 || f[0] == 0)
        consider(f[1] / fdv, "frequency 2" + divided);
      else
        consider((std::fabs(f[0]) + std::fabs(f[1])) / fdv,
                 "frequency 1 + frequency 2" + divided + ", in the product of the two sines");
      break;
    // Delta, the noise types and any other type have no frequency to check.
    default:
      break;
  }
  return top;
}

// A frequency above the Nyquist frequency would be written as a lower one.
void CheckNyquist(const TGenerateOptions& O) {
  // Default: 4096 / (2 x 1) = 2048 Hz. ParseOptions checks that the span is above 0 before calling
  // this.
  const double fN = O.Length / (2.0 * O.Span);
  const TTopFrequency top = TopFrequency(O);
  // The test is strict, so a frequency exactly at the Nyquist frequency is accepted.
  if (top.Hz > fN)
    throw EUsageError("the signal holds " + Number(top.Hz) + " Hz (" + top.Source +
                      "), above the Nyquist frequency of " + Number(fN) + " Hz (" +
                      std::to_string(O.Length) + " samples over " + Number(O.Span) +
                      " s); give a lower frequency, more samples (--length) or a shorter --span");
}

// One pass reads every argument, then the whole set is checked. CheckGenerate and RunGenerate both
// call this, so a check that passes also passes when the command runs.
TGenerateOptions ParseOptions(const std::vector<std::string>& Args) {
  TGenerateOptions o;
  TArgs a(Args);
  while (a.More()) {
    // The argument as typed is kept to name an unknown option in the message.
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
    else if (a.Is("--units"))
      o.Units = a.Value();
    else if (ParseOutputOption(a, o.Output)) {
    } else if (a.IsOption())
      throw EUsageError("unknown option '" + arg + "'");
    else if (o.File.empty())
      o.File = arg;
    else
      throw EUsageError("more than one output file");
  }
  // The first argument that is not an option is the file, and a second one is refused inside the
  // loop.
  if (o.File.empty()) throw EUsageError("give the recording to write, OUT.sgl or OUT.bin");
  // extension() keeps the dot and the letter case, and the comparisons below are exact, so a name
  // such as OUT.SGL does not match ".sgl".
  const std::string ext = std::filesystem::path(o.File).extension().string();
  if (ext != ".sgl" && ext != ".bin" && !ChannelOutput(o.File))
    throw EUsageError("unsupported file type '" + ext + "' (accepted: .sgl, .bin, " +
                      recordings::TRecording::Extensions() + ")");
  // .sgl and .bin hold no unit, so --units would have nowhere to go there.
  if (!ChannelOutput(o.File) && (!o.Output.Encoding.empty() || o.Output.Binary || !o.Units.empty()))
    throw EUsageError(
        "--encoding, --binary and --units are for sound files, universal files "
        "and CSV tables");
  if (ext == ".sgl" && o.Length > TRecordingWriter::MaxSglCount)
    throw EUsageError("invalid length '" + std::to_string(o.Length) +
                      "' (a .sgl record holds at most " +
                      std::to_string(TRecordingWriter::MaxSglCount) + " samples)");
  // Written as !(Span > 0) so that a NaN span is refused as well. It must precede CheckNyquist,
  // which divides by the span.
  if (!(o.Span > 0)) throw EUsageError("invalid span '" + std::to_string(o.Span) + "' (above 0)");
  CheckNyquist(o);
  return o;
}

// Only the list entries that were given reach the generator, so components left out keep the
// generator's own defaults.
void Configure(TSignalGeneration& g, const TGenerateOptions& o) {
  using TSetter = void (TSignalGeneration::*)(float);
  // The i-th value goes to the i-th setter. This relies on each list holding at most three values,
  // the limit ParseOptions passes to ParseFloatList.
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
  g.SetHarmonic(o.Harmonic);
  g.SetFDV(o.FDV);
  g.SetRealTime(o.RealTime);
}

// Only validates the arguments; the parsed options are discarded and nothing is written.
void CheckGenerate(const std::vector<std::string>& Args) {
  ParseOptions(Args);
}

int RunGenerate(const std::vector<std::string>& Args) {
  const TGenerateOptions o = ParseOptions(Args);
  // A time point keeps the length as given (a spectrum point would round it
  // up to a power of two).
  TTimePoint point;
  // The span is the sample time of the whole record.
  point.SetLength(o.Length);
  point.SetSampleTime(o.Span);
  // A shorter signal than requested means the record could not be allocated.
  if (point.TimeSignal()->Length() != o.Length)
    throw std::runtime_error("no memory for a record of " + std::to_string(o.Length) + " samples");
  TSignalGeneration generator;
  // The generator writes each block into the point's time signal, and the loop below reads it from
  // there.
  generator.SetMPoint(&point);
  Configure(generator, o);

  // The package's formats hold the records as records; the others one
  // stream, the records one after another.
  std::unique_ptr<TRecordingWriter> records;
  // Exactly one of the two writers is created, and each loop step writes to the one that exists.
  std::unique_ptr<recordings::TChannelWriter> stream;
  if (ChannelOutput(o.File))
    stream = CreateChannelWriter(o.File, o.Output, {"signal"}, {o.Units},
                                 static_cast<double>(o.Length) / static_cast<double>(o.Span));
  else
    records = std::make_unique<TRecordingWriter>(o.File);
  // The pointer is taken once, before the loop, and is read after every ProcessData.
  const float* data = point.TimeSignal()->Data();
  for (int k = 1; k <= o.Records; ++k) {
    generator.ProcessData();
    // Checked after each block, because the generator signals refused parameters only after a run.
    if (generator.ParameterError())
      throw std::runtime_error("the signal generator refused the parameters (type " +
                               EnumOptionName(SignalTypeNames()[o.Type]) +
                               "; amplitude 1 and either frequency 1 or offset 1 must not be 0)");
    // A block holding NaN or infinity stops the run before it is written.
    if (!std::all_of(data, data + o.Length, [](float x) { return std::isfinite(x); }))
      throw std::runtime_error("record " + std::to_string(k) +
                               ": the generated signal is not finite (amplitudes too large?)");
    if (stream)
      stream->Write(data, o.Length);
    else
      records->WriteRecord(point);
  }
  // Only the channel writer's close yields an exit code; the package writer closes without one.
  const int code = stream ? CloseChannelWriter(*stream, "generate") : exSuccess;
  if (records) records->Close();
  // Example: "out.sgl: 3 records of 4096 samples over 1 s, sine, continuous".
  std::printf("%s: %d record%s of %d samples over %g s, %s%s\n", o.File.c_str(), o.Records,
              o.Records == 1 ? "" : "s", o.Length, static_cast<double>(o.Span),
              EnumOptionName(SignalTypeNames()[o.Type]).c_str(),
              o.RealTime && o.Records > 1 ? ", continuous" : "");
  return code;
}

}  // namespace

// The command's name, summary line and help, then the check and run functions.
extern const TCommand GenerateCommand = {
    "generate",
    "write test signals from the signal generator as a recording",
    "usage: vandrel generate OUT [options]\n"
    "\n"
    "Runs the signal generator and writes each block it makes as one record of a\n"
    "recording, which the file reader plays back sample for sample. Lists give\n"
    "components 1 to 3 (\"--freq 50,120\"); components not given are 0, except\n"
    "frequency 1 and amplitude 1, which are 1. Values are written as given:\n"
    "amplitudes and offsets in the units the recording is to have. The highest\n"
    "frequency of the signal (of triangle and square: the fundamental) must lie\n"
    "at or below the Nyquist frequency, length / (2 x span) Hz.\n"
    "\n"
    "  OUT                 the recording to write: .sgl (text) or .bin (binary), a\n"
    "                      record per block; or a sound file (.wav, .flac, ...),\n"
    "                      universal file (.uff, .unv) or CSV table (.csv), the\n"
    "                      records one after another in one channel \"signal\"\n"
    "  --type NAME         sine (default): A1 sin(2 pi F1 t + P1) + the same for\n"
    "                      components 2 and 3 + D1 + D2 + D3;\n"
    "                      impuls: sum of A sin(j 2 pi F t + P) / (2 pi F t), j = 1,\n"
    "                      2, 3 for the components, + the offsets; the first\n"
    "                      sample of each record is 0;\n"
    "                      triangle: A1 peak, F1, P1, no offset;\n"
    "                      square: +A1 + D1 for the first half period, -A1 + D1\n"
    "                      for the second, F1, P1;\n"
    "                      chirp: A1 sin + D1, sweeping from F1 at the start of\n"
    "                      each record to F2 at its end;\n"
    "                      multiply: A1 A2 s1 s2 + A1 s1 + A2 s2 with s1, s2 the\n"
    "                      unit sines of components 1 and 2, no offset;\n"
    "                      delta: D1 + D2 + D3 everywhere, plus length x A1 / 2\n"
    "                      at sample length / 2;\n"
    "                      randomnoise: uniform between D1/10 and D2/10;\n"
    "                      gaussnoise: mean D1/10, standard deviation D2/10\n"
    "  --freq F1[,F2,F3]   frequencies in Hz (cycles per second of --span)\n"
    "  --amp A1[,A2,A3]    amplitudes: peak values (a sine of amplitude A swings\n"
    "                      from -A to +A)\n"
    "  --phase P1[,P2,P3]  phases at t = 0, in degrees\n"
    "  --offset D1[,D2,D3] offsets added to the signal (which of them, and the\n"
    "                      tenths for the noise types, as above)\n"
    "  --harmonic          sine: components 2 and 3 at 2 x F1 and 3 x F1 (F2 and\n"
    "                      F3 are not used)\n"
    "  --fdv D             sine, impuls, multiply: every frequency divided by D\n"
    "                      (default 1)\n"
    "  --length N          samples per record (default 4096)\n"
    "  --span T            time span of a record in seconds (default 1); the\n"
    "                      sampling rate is length / span Hz\n"
    "  --records K         number of records, 1 to 9999 (default 1)\n"
    "  --realtime          each record continues the signal where the one before\n"
    "                      ended; without it every record starts anew at t = 0\n"
    "  --units TEXT        the unit a sound file, universal file or CSV table "
    "names\n" VANDREL_OUTPUT_HELP,
    CheckGenerate,
    RunGenerate,
};

}  // namespace vandrel::host
