// vandrel filter: run the FIR filter over every record of a recording and
// write the filtered records as a new recording.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "FilterOptions.h"
#include "RecordingInput.h"
#include "vandrel/Storing.h"

namespace vandrel::host {

namespace {

struct TFilterCommandOptions {
  std::string In, Out;
  TFilterOptions Filter;
  int32_t MaxSamples = kDefaultMaxSamples;
};

TFilterCommandOptions ParseOptions(const std::vector<std::string>& Args) {
  TFilterCommandOptions o;
  TArgs a(Args);
  while (a.More()) {
    const std::string arg = a.Next();
    if (ParseFilterOption(a, o.Filter, "--type")) continue;
    if (ParseMaxSamplesOption(a, o.MaxSamples)) continue;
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
  if (ext != ".sgl" && ext != ".bin")
    throw EUsageError("unsupported output file type '" + ext + "' (accepted: .sgl, .bin)");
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

int RunFilter(const std::vector<std::string>& Args) {
  const TFilterCommandOptions o = ParseOptions(Args);
  // Records are played at their own length into a time point, which keeps
  // the filtered length as the filter makes it.
  TTimePoint point(nullptr);
  TRecordSession input(o.In, "filter", point, o.MaxSamples);
  TRecordFilter filter(o.Filter, point, "filter");
  // Written beside OUT and saved at the end, so OUT may also be IN.
  TRecordingWriter writer(o.Out);
  const int32_t records = input.RecordCount();
  input.SetRange(1, records);
  for (int32_t k = 1; k <= records; ++k) {
    // A record left out would join its neighbours as if they were one
    // stream: nothing is written unless every record is filtered.
    if (!input.Play(k)) {
      const std::string what =
          "record " + std::to_string(k) + " of " + o.In + " cannot be played; nothing written";
      if (input.Damaged()) throw EInOutError(what);
      throw std::runtime_error(what);
    }
    filter.Process();
    writer.WriteRecord(point);
  }
  input.BreakProgress();
  writer.Close();
  std::printf("%s: %d record%s of %s through a %s\n", o.Out.c_str(), records,
              records == 1 ? "" : "s", o.In.c_str(), filter.Describe().c_str());
  return input.ExitCode();
}

}  // namespace

extern const TCommand FilterCommand = {
    "filter",
    "run a FIR filter over every record of a recording and write the result",
    "usage: vandrel filter IN OUT --type NAME [filter options]\n"
    "\n"
    "Plays every record of IN (.sgl, .bin or .dat) at its own length, runs it\n"
    "through a Kaiser-window FIR filter and writes the filtered records to OUT\n"
    "(.sgl or .bin, by its extension; OUT may be IN), in the units of IN. The\n"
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
    "(required)\n" VANDREL_FILTER_OPTIONS_HELP VANDREL_MAX_SAMPLES_HELP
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
