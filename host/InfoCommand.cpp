// vandrel info: what a recording holds (format, channels, records, sample
// rates, lengths, units), read from its headers and records without
// analysing anything.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "RecordingInput.h"
#include "vandrel/MeasuringPoint.h"

namespace vandrel::host {

namespace {

// Files holds every argument that is not an option, in the order given.
struct TInfoOptions {
  std::vector<std::string> Files;
  TRecordingOptions Recording;
};

// The recording options are shared with the playing commands. A FullScale or Sensitivity other
// than 0 means one of them was given.
TInfoOptions ParseOptions(const std::vector<std::string>& Args) {
  TInfoOptions o;
  TArgs a(Args);
  while (a.More()) {
    const std::string arg = a.Next();
    if (ParseRecordingOption(a, o.Recording)) continue;
    if (a.IsOption()) throw EUsageError("unknown option '" + arg + "'");
    o.Files.push_back(arg);
  }
  if (o.Files.empty()) throw EUsageError("give a recording FILE");
  if (o.Recording.FullScale != 0 || o.Recording.Sensitivity != 0)
    throw EUsageError(
        "info shows the units the file gives: --full-scale and --sensitivity "
        "are for the commands that play it");
  return o;
}

void CheckInfo(const std::vector<std::string>& Args) {
  // Only validates: it runs RecordingExtension on each file and discards what it answers.
  for (const std::string& file : ParseOptions(Args).Files) RecordingExtension(file);
}

// The records of a file in the package's formats: each one's count, span
// and rate, as a time point plays them.
int PackageInfo(const TRecordingSource& Source) {
  // Plays each record into a time point through a record session and prints its count, span and
  // rate. A record that does not play is left out of the table, and the session's exit code
  // reports it.
  TTimePoint point(nullptr);
  TRecordSession session(Source, 0, "info", point);
  // Any extension other than .sgl and .bin is labelled as converter codes.
  const char* kind = Source.Extension() == ".sgl"   ? "text records (.sgl)"
                     : Source.Extension() == ".bin" ? "binary records (.bin)"
                                                    : "converter codes (.dat)";
  std::printf("  format: %s, 1 channel (unnamed), %d record%s\n", kind, session.RecordCount(),
              session.RecordCount() == 1 ? "" : "s");
  std::printf("  record  samples  span_s  sample_rate_hz\n");
  for (int32_t k = 1; k <= session.RecordCount(); ++k) {
    if (!session.Play(k)) continue;
    // Rate = samples / span, for example 4096 samples over 2 s give 2048 Hz; a span of 0 prints
    // rate 0.
    const double span = session.PlayedSpan();
    std::printf("  %6d  %7d  %.9g  %.9g\n", k, session.PlayedCount(), span,
                span > 0 ? session.PlayedCount() / span : 0.0);
  }
  std::printf("  unit: not stored in the file (give --units to the commands)\n");
  return session.ExitCode();
}

// Used for files the recordings library opened: one table line per channel (numbered from 1), then
// the facts and the refusals.
int LibraryInfo(const TRecordingSource& Source) {
  const recordings::TRecording& r = *Source.Recording();
  std::printf("  format: %s\n", r.Format().c_str());
  std::printf("  channels: %d\n", r.ChannelCount());
  std::printf("  #  name  unit  sample_rate_hz  samples  duration_s  records  time\n");
  for (int k = 0; k < r.ChannelCount(); ++k) {
    const recordings::TChannel& c = r.Channel(k);
    // Example: 48000 samples at 48000 Hz last 1 s. An unknown rate (0) prints a duration of 0.
    const double duration = c.SampleRate > 0 ? static_cast<double>(c.Length) / c.SampleRate : 0;
    std::printf("  %d  %s  %s  %.9g  %lld  %.9g  %lld  %s\n", k + 1, c.Name.c_str(),
                c.Unit.empty() ? "-" : c.Unit.c_str(), c.SampleRate,
                static_cast<long long>(c.Length), duration,
                static_cast<long long>(r.RecordCount(k)), c.Time.empty() ? "-" : c.Time.c_str());
  }
  // Facts every channel shares (a sound file's encoding) are shown once.
  bool shared = r.ChannelCount() > 1;
  for (int k = 1; k < r.ChannelCount() && shared; ++k)
    shared = r.Channel(k).Facts == r.Channel(0).Facts;
  for (int k = 0; k < r.ChannelCount(); ++k) {
    const recordings::TChannel& c = r.Channel(k);
    // With shared facts, only channel 0 prints them, under the heading "every channel".
    const bool facts = !c.Facts.empty() && (!shared || k == 0);
    // A channel with no facts to print that is playable has nothing to show and gets no block.
    if (!facts && c.Playable) continue;
    std::printf("  %s:\n", shared && k == 0 ? "every channel" : ("channel " + c.Name).c_str());
    if (!c.Playable) std::printf("    not playable: %s\n", c.Refusal.c_str());
    if (facts)
      for (const auto& [key, value] : c.Facts)
        std::printf("    %s: %s\n", key.c_str(), value.c_str());
  }
  // Always success, since nothing here is played.
  return exSuccess;
}

int RunInfo(const std::vector<std::string>& Args) {
  const TInfoOptions o = ParseOptions(Args);
  int result = exSuccess;
  for (const std::string& file : o.Files) {
    std::printf("%s\n", file.c_str());
    // Flushed before the source is opened, so the file's name is already out whatever opening it
    // does.
    std::fflush(stdout);
    const TRecordingSource source(file, o.Recording, "");
    // A non-null Recording() means the library opened the file; otherwise it is one of the
    // package's formats.
    const int code = source.Recording() ? LibraryInfo(source) : PackageInfo(source);
    // The highest code over all files is returned.
    result = std::max(result, code);
  }
  return result;
}

}  // namespace

// The command's name, summary line and help, then the check and run functions.
extern const TCommand InfoCommand = {
    "info",
    "list a recording's format, channels, records, sample rates, lengths and units",
    "usage: vandrel info FILE... [--block N] [--sample-rate HZ] [--max-samples N]\n"
    "\n"
    "Shows what each recording holds without analysing it: its format, its\n"
    "channels (name, unit, sample rate in Hz, samples, duration in seconds,\n"
    "records, the date and time the file gives) and the facts its header keeps\n"
    "(a universal file's function type, node and direction, abscissa spacing\n"
    "and units; a sound file's encoding). The package's .sgl, .bin and .dat\n"
    "recordings hold one unnamed channel: each record's samples, span and rate\n"
    "are listed. A unit FS is a fraction of full scale (an integer sound file:\n"
    "--full-scale and --sensitivity of the other commands turn it into volts\n"
    "and the sensor's unit); - is a unit the file does not give.\n"
    "\n"
    "  --block N         count the records of N samples a sound file or CSV table\n"
    "                    is played in\n"
    "  --sample-rate HZ  the sample rate of a CSV table without a time column\n"
    "  --max-samples N   as for the commands that play recordings\n"
    "\n"
    "example: vandrel info examples/vibration.wav\n",
    CheckInfo,
    RunInfo,
};

}  // namespace vandrel::host
