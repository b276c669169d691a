// vandrel filter: run the FIR filter over every record of a recording and
// write the filtered records as a new recording.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "FilterOptions.h"
#include "OptionValues.h"
#include "RecordingInput.h"
#include "RecordingOutput.h"
#include "vandrel/Storing.h"
#include "vandrel/recordings/ChannelWriter.h"

namespace vandrel::host {

namespace {

struct TFilterCommandOptions {
  std::string In, Out;
  TFilterOptions Filter;
  TRecordingOptions Recording;
  TOutputOptions Output;
};

// The package's own formats hold one channel; the others any number.
bool PackageOutput(const std::string& File) {
  const std::string ext = LowerCase(std::filesystem::path(File).extension().string());
  return ext == ".sgl" || ext == ".bin";
}

TFilterCommandOptions ParseOptions(const std::vector<std::string>& Args) {
  TFilterCommandOptions o;
  TArgs a(Args);
  while (a.More()) {
    const std::string arg = a.Next();
    if (ParseFilterOption(a, o.Filter, "--type")) continue;
    if (ParseRecordingOption(a, o.Recording)) continue;
    if (ParseOutputOption(a, o.Output)) continue;
    if (a.IsOption()) throw EUsageError("unknown option '" + arg + "'");
    if (o.In.empty())
      o.In = arg;
    else if (o.Out.empty())
      o.Out = arg;
    else
      throw EUsageError("more than two files");
  }
  if (o.Out.empty()) throw EUsageError("give the recording to filter and the one to write: IN OUT");
  const std::string ext = std::filesystem::path(o.Out).extension().string();
  // The package's writer takes its extensions as its readers do, in lower case.
  if (ext != ".sgl" && ext != ".bin" && !recordings::TRecording::Handles(o.Out))
    throw EUsageError("unsupported output file type '" + ext + "' (accepted: .sgl, .bin, " +
                      recordings::TRecording::Extensions() + ")");
  if (!o.Filter.Given) throw EUsageError("give the filter: --type and its band");
  if (!o.Filter.TypeGiven)
    throw EUsageError("give the filter type: --type lowpass, highpass, bandpass or bandstop");
  return o;
}

void CheckFilter(const std::vector<std::string>& Args) {
  const TFilterCommandOptions o = ParseOptions(Args);
  RecordingExtension(o.In);
  CheckFilterOptions(o.Filter);
}

// The error for record K of a channel that cannot be played: a record left
// out would join its neighbours as if they were one stream, so nothing is
// written unless every record is filtered.
[[noreturn]] void Unplayable(const TRecordSession& Input, const std::string& Source, int32_t K) {
  const std::string what =
      "record " + std::to_string(K) + " of " + Source + " cannot be played; nothing written";
  if (Input.Damaged()) throw EInOutError(what);
  throw std::runtime_error(what);
}

// One channel into a .sgl or .bin recording, record for record.
int FilterToPackageFormat(const TFilterCommandOptions& o, const TRecordingSource& Source,
                          int Channel) {
  // Records are played at their own length into a time point, which keeps
  // the filtered length as the filter makes it.
  TTimePoint point(nullptr);
  TRecordSession input(Source, Channel, "filter", point);
  TRecordFilter filter(o.Filter, point, "filter");
  // Written beside OUT and saved at the end, so OUT may also be IN.
  TRecordingWriter writer(o.Out);
  const int32_t records = input.RecordCount();
  input.SetRange(1, records);
  for (int32_t k = 1; k <= records; ++k) {
    if (!input.Play(k)) Unplayable(input, Source.Describe(Channel), k);
    filter.Process();
    writer.WriteRecord(point);
  }
  input.BreakProgress();
  writer.Close();
  std::printf("%s: %d record%s of %s through a %s\n", o.Out.c_str(), records,
              records == 1 ? "" : "s", Source.Describe(Channel).c_str(), filter.Describe().c_str());
  return input.ExitCode();
}

// Every channel chosen into one stream per channel (a sound file, a
// universal file, a CSV table): the records follow each other, as the
// filter's state does.
int FilterToChannels(const TFilterCommandOptions& o, const TRecordingSource& Source) {
  struct TLane {
    TTimePoint Point{nullptr};
    std::unique_ptr<TRecordSession> Input;
    std::unique_ptr<TRecordFilter> Filter;
  };
  std::vector<std::unique_ptr<TLane>> lanes;
  std::vector<std::string> names, units;
  for (int k : Source.Selected()) {
    auto lane = std::make_unique<TLane>();
    lane->Input = std::make_unique<TRecordSession>(Source, k, "filter", lane->Point);
    lane->Filter = std::make_unique<TRecordFilter>(o.Filter, lane->Point, "filter");
    lanes.push_back(std::move(lane));
    const std::string name = Source.ChannelName(k);
    names.push_back(name.empty() ? "ch1" : name);
    units.push_back(Source.ChannelUnit(k));
  }
  const int32_t records = lanes[0]->Input->RecordCount();
  std::unique_ptr<recordings::TChannelWriter> writer;
  double rate = 0;
  std::vector<const float*> frames(lanes.size());
  lanes[0]->Input->SetRange(1, records);
  for (int32_t k = 1; k <= records; ++k) {
    int32_t length = -1;
    for (size_t c = 0; c < lanes.size(); ++c) {
      TLane& lane = *lanes[c];
      if (k > lane.Input->RecordCount() || !lane.Input->Play(k))
        Unplayable(*lane.Input, Source.Describe(Source.Selected()[c]), k);
      lane.Filter->Process();
      const int32_t n = lane.Point.Length();
      if (length >= 0 && n != length)
        throw EInOutError("record " + std::to_string(k) + " of " + Source.File() +
                          " differs in length between channels; nothing written");
      length = n;
      frames[c] = lane.Point.TimeSignal()->Data();
    }
    // The stream's rate is the filtered records' own: samples over span.
    const double recordRate =
        static_cast<double>(length) / static_cast<double>(lanes[0]->Point.SampleTime());
    if (writer == nullptr) {
      rate = recordRate;
      // A rate read from a sound file's header is a whole number of Hz, and
      // the single-precision span must not make it otherwise.
      const double whole = std::round(rate);
      if (std::fabs(rate - whole) <= 1e-6 * whole) rate = whole;
      writer = CreateChannelWriter(o.Out, o.Output, names, units, rate);
    } else if (std::fabs(recordRate - rate) > 1e-5 * rate) {
      throw EInOutError("record " + std::to_string(k) + " of " + Source.File() +
                        " has another sample rate than record 1; one stream holds one rate, "
                        "nothing written");
    }
    writer->Write(frames.data(), length);
  }
  lanes[0]->Input->BreakProgress();
  int code = CloseChannelWriter(*writer, "filter");
  std::printf("%s: %d record%s of %d channel%s of %s at %g Hz through a %s\n", o.Out.c_str(),
              records, records == 1 ? "" : "s", static_cast<int>(lanes.size()),
              lanes.size() == 1 ? "" : "s", Source.File().c_str(), rate,
              lanes[0]->Filter->Describe().c_str());
  for (const auto& lane : lanes) code = CombineExitCodes(code, lane->Input->ExitCode());
  return code;
}

int RunFilter(const std::vector<std::string>& Args) {
  const TFilterCommandOptions o = ParseOptions(Args);
  const TRecordingSource source(o.In, o.Recording, "filter");
  if (!PackageOutput(o.Out)) return FilterToChannels(o, source);
  if (!o.Output.Encoding.empty() || o.Output.Binary)
    throw EUsageError("--encoding and --binary are for sound files and universal files");
  return ForEachChannel(source, "a .sgl or .bin recording",
                        [&](int k) { return FilterToPackageFormat(o, source, k); });
}

}  // namespace

extern const TCommand FilterCommand = {
    "filter",
    "run a FIR filter over every record of a recording and write the result",
    "usage: vandrel filter IN OUT --type NAME [filter options]\n"
    "\n"
    "Plays every record of IN (any recording, see below) at its own length, runs\n"
    "it through a Kaiser-window FIR filter and writes the filtered records to OUT\n"
    "(by its extension; OUT may be IN), in the units of IN: .sgl or .bin record\n"
    "for record (one channel: --channel), or a sound file, universal file or CSV\n"
    "table holding every channel chosen, the records one after another. The\n"
    "filter is designed on the first record; its state runs on from record to\n"
    "record, so records cut from one signal are filtered as that signal.\n"
    "Frequencies are in Hz of the signal (cycles per second of the records'\n"
    "time span). A lowpass filter passes 0 to centre + bandwidth/2, a highpass\n"
    "filter centre - bandwidth/2 up to the Nyquist frequency; bandpass passes\n"
    "and bandstop stops centre +- bandwidth/2. The pass band keeps its level\n"
    "(gain 1, to about 10^(-DB/20)); the stop band lies DB below it.\n"
    "\n"
    "  IN                  the recording to filter\n"
    "  OUT                 the recording to write\n"
    "  --type NAME         lowpass, highpass, bandpass, bandstop "
    "(required)\n" VANDREL_FILTER_OPTIONS_HELP VANDREL_OUTPUT_HELP "\n" VANDREL_RECORDING_HELP
    "\n"
    "A damaged recording (a record short of values or unreadable) has its\n"
    "readable records filtered and written all the same, a short record with\n"
    "zeros up to its count (named on standard error); then the exit code is 2.\n"
    "A record that cannot be played at all leaves OUT unwritten.\n"
    "\n"
    "example: vandrel filter in.sgl out.sgl --type lowpass --centre 100 --transition1 20\n",
    CheckFilter,
    RunFilter,
};

}  // namespace vandrel::host
