/*
 * Turns a recording named on the command line into records that are played one at a time into a
 * measuring point. CheckInputFile and RecordingExtension vet the file, and ParseRecordingOption
 * fills TRecordingOptions from the arguments. TRecordingSource then either leaves a package format
 * (.sgl, .bin, .dat) to be read later or opens the file through recordings::TRecording, selecting
 * channels and applying calibration. ForEachChannel runs a body for each selected channel and
 * merges the exit codes. TRecordSession loads a channel's records into the point, noting damage
 * and skipped records, with TMessageWatch sending message dialogs to standard error. ExitCode
 * folds all of this into the final code.
 */
#include "RecordingInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "Command.h"
#include "OptionValues.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel::host {

// A regular file passes. A directory raises EISDIR, a missing path raises the status's own error
// code or ENOENT, and any other type (a FIFO, socket or device) raises the not-a-regular-file
// message with no code.
void CheckInputFile(const std::string& File) {
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::status(File, ec).type();
  if (type == std::filesystem::file_type::regular) return;
  int code = 0;
  if (type == std::filesystem::file_type::directory)
    code = EISDIR;
  else if (type == std::filesystem::file_type::not_found ||
           type == std::filesystem::file_type::none)
    // The status's own error: no such file, or a folder on the way without
    // search permission.
    code = ec ? ec.value() : ENOENT;
  if (code != 0) throw EInOutError(FileErrorText("open", File, code), code);
  throw EInOutError(FileErrorText("open", File, kNotRegular));
}

std::string RecordingExtension(const std::string& File) {
  // The extension is lower-cased, so "REC.SGL" yields ".sgl". The recording library is asked about
  // the whole file name.
  const std::string ext = LowerCase(std::filesystem::path(File).extension().string());
  if (!PackageFormat(ext) && !recordings::TRecording::Handles(File))
    throw EUsageError("unsupported file type '" + ext + "' (accepted: .sgl, .bin, .dat, " +
                      recordings::TRecording::Extensions() + ")");
  return ext;
}

std::string RecordingFormat(const std::string& File) {
  // The existence check comes first, so a missing file is reported as an input/output error rather
  // than a bad extension.
  CheckInputFile(File);
  return RecordingExtension(File);
}

bool PackageFormat(const std::string& Extension) {
  return Extension == ".sgl" || Extension == ".bin" || Extension == ".dat";
}

namespace {

double ParsePositive(const std::string& Option, const std::string& Value) {
  const float v = ParseFloatOption(Option, Value);
  // Zero and negative values are refused. Non-finite values were already refused by
  // ParseFloatOption.
  if (!(v > 0)) throw EUsageError(Option + " must be above 0, not '" + Value + "'");
  return v;
}

// "100mV/g", "0.1 V/g", "10.2mV/(m/s^2)": volts per unit, and the unit.
void ParseSensitivity(const std::string& Value, double& VoltsPerUnit, std::string& Unit) {
  // Only the volts prefix is matched in lower case; Unit keeps the user's spelling. In "100mV/g"
  // the slash is at index 5 and "mV" starts at 3, so the number is "100", scaled by 1e-3 to 0.1
  // volts per "g".
  const std::string lower = LowerCase(Value);
  const size_t slash = Value.find('/');
  size_t volts = std::string::npos;
  double scale = 1;
  if (slash != std::string::npos && slash >= 2 && lower.compare(slash - 2, 2, "mv") == 0) {
    volts = slash - 2;
    scale = 1e-3;
  } else if (slash != std::string::npos && slash >= 1 && lower[slash - 1] == 'v') {
    volts = slash - 1;
  }
  std::string unit = slash == std::string::npos ? "" : Value.substr(slash + 1);
  // Surrounding parentheses are removed, so "10.2mV/(m/s^2)" gives the unit "m/s^2". The first
  // slash is the separator, so slashes inside the unit are kept.
  if (unit.size() > 2 && unit.front() == '(' && unit.back() == ')')
    unit = unit.substr(1, unit.size() - 2);
  // No volts before the slash, an empty unit as in "100mV/", or a unit starting with a blank are
  // all rejected.
  if (volts == std::string::npos || unit.empty() || unit.find_first_of(" \t") == 0)
    throw EUsageError("--sensitivity takes volts per unit, as 100mV/g or 10.2mV/(m/s^2), not '" +
                      Value + "'");
  std::string number = Value.substr(0, volts);
  while (!number.empty() && number.back() == ' ') number.pop_back();
  VoltsPerUnit = ParsePositive("--sensitivity", number) * scale;
  Unit = unit;
}

}  // namespace

// Returns false for an argument that is not a recording option, leaving it to the caller. A
// recognised option consumes its value.
bool ParseRecordingOption(TArgs& A, TRecordingOptions& O) {
  if (A.Is("--max-samples")) {
    O.MaxSamples = ParseIntOption("sample limit", A.Value(), 1, kLargestMaxSamples);
    // Records that the limit was typed, as distinct from its default.
    O.MaxSamplesGiven = true;
  } else if (A.Is("--channel")) {
    O.Channel = A.Value();
    if (O.Channel.empty()) throw EUsageError("--channel needs a channel's name or number");
  } else if (A.Is("--block")) {
    O.Block = ParseIntOption("block length", A.Value(), 1, kLargestMaxSamples);
  } else if (A.Is("--sample-rate")) {
    O.SampleRate = ParsePositive("--sample-rate", A.Value());
  } else if (A.Is("--full-scale")) {
    O.FullScale = ParsePositive("--full-scale", A.Value());
  } else if (A.Is("--sensitivity")) {
    ParseSensitivity(A.Value(), O.Sensitivity, O.SensitivityUnit);
  } else {
    return false;
  }
  return true;
}

TRecordingSource::TRecordingSource(const std::string& File, const TRecordingOptions& Options,
                                   const std::string& Command)
    : FFile(File), FExtension(RecordingFormat(File)), FOptions(Options) {
  if (PackageFormat(FExtension)) {
    // A zero means the option was not given, so any non-zero calibration option is refused for
    // package formats.
    if (Options.Block != 0 || Options.SampleRate != 0 || Options.FullScale != 0 ||
        Options.Sensitivity != 0)
      throw EUsageError(FExtension +
                        " recordings hold their own records, sample rates and units: "
                        "--block, --sample-rate, --full-scale and --sensitivity are for sound "
                        "files and CSV tables");
    // A package recording has a single channel, which only "1" names.
    if (!Options.Channel.empty() && Options.Channel != "1")
      throw EUsageError(File + " holds one channel; --channel '" + Options.Channel + "' is not it");
    // FRecording stays null. The accessors and TRecordSession use that to recognise a package
    // format.
    FSelected = {0};
    return;
  }
  recordings::TOpenOptions open;
  open.BlockLength = Options.Block;
  open.MaxSamples = Options.MaxSamples;
  open.SampleRate = Options.SampleRate;
  FRecording = recordings::TRecording::Open(File, open);
  const int count = FRecording->ChannelCount();
  if (count == 0) throw EInOutError(File + ": the file holds no channel");
  std::string names;
  for (int k = 0; k < count; ++k)
    names += (k == 0 ? "" : ", ") + std::to_string(k + 1) + " " + FRecording->Channel(k).Name;
  if (Options.Channel.empty()) {
    std::string reasons;
    for (int k = 0; k < count; ++k) {
      const recordings::TChannel& c = FRecording->Channel(k);
      // With no command name, every channel is selected whether playable or not, and nothing is
      // reported.
      if (c.Playable || Command.empty()) {
        FSelected.push_back(k);
        continue;
      }
      reasons += (reasons.empty() ? "" : "; ") + c.Name + ": " + c.Refusal;
    }
    // The error is thrown before any warning is printed, so its message alone lists each refusal.
    if (FSelected.empty()) throw EInOutError(File + ": no channel can be played (" + reasons + ")");
    for (int k = 0; k < count; ++k) {
      const recordings::TChannel& c = FRecording->Channel(k);
      if (!c.Playable && !Command.empty())
        std::fprintf(stderr, "vandrel %s: %s, channel %s is not played: %s\n", Command.c_str(),
                     File.c_str(), c.Name.c_str(), c.Refusal.c_str());
    }
  } else {
    // A negative result means no channel matches.
    const int k = FRecording->FindChannel(Options.Channel);
    if (k < 0)
      throw EUsageError(File + " has no channel '" + Options.Channel + "' (channels: " + names +
                        ")");
    FSelected = {k};
  }
  // The calibration: fractions of full scale to volts, volts to the
  // sensor's unit.
  for (int k : FSelected) {
    const recordings::TChannel& c = FRecording->Channel(k);
    const std::string where = File + ", channel " + c.Name;
    double factor = 1;
    std::string unit = c.Unit;
    // --full-scale applies only to channels in FS or with no unit. For example, --full-scale 5
    // with 100mV/g gives a factor of 5 / 0.1 = 50 and the unit "g".
    if (Options.FullScale != 0) {
      if (unit != "FS" && !unit.empty())
        throw EUsageError(where + " is in " + unit +
                          ", not in fractions of full scale: " + "--full-scale does not apply");
      factor *= Options.FullScale;
      unit = "V";
    }
    if (Options.Sensitivity != 0) {
      // Once --full-scale has turned the unit into "V", this check can only fail when --full-scale
      // was not given.
      if (unit == "FS")
        throw EUsageError(where +
                          " holds fractions of full scale: give --full-scale V "
                          "(volts at full scale) with --sensitivity");
      if (unit != "V" && !unit.empty())
        throw EUsageError(where + " is in " + unit +
                          ", not in volts: --sensitivity does not apply");
      factor /= Options.Sensitivity;
      unit = Options.SensitivityUnit;
    }
    // Calibration is set only when it changes the factor or the unit.
    if (factor != 1 || unit != c.Unit) FRecording->SetCalibration(k, factor, unit);
  }
}

TRecordingSource::~TRecordingSource() = default;

std::string TRecordingSource::ChannelName(int K) const {
  // Package formats have no channel names or units, so these return empty strings.
  return FRecording ? FRecording->Channel(K).Name : std::string();
}

std::string TRecordingSource::ChannelUnit(int K) const {
  return FRecording ? FRecording->Channel(K).Unit : std::string();
}

std::string TRecordingSource::Describe(int K) const {
  return FRecording ? FFile + ", channel " + ChannelName(K) : FFile;
}

// Without --units, the channel's own unit is used, or Default when the channel has none. A given
// unit that differs from a known own unit is a usage error.
std::string ChannelUnits(const TRecordingSource& Source, int K, const std::string& Given,
                         const std::string& Default) {
  const std::string own = Source.ChannelUnit(K);
  if (Given.empty()) return own.empty() ? Default : own;
  if (!own.empty() && own != Given)
    throw EUsageError(Source.Describe(K) + " is in " + own + "; --units " + Given +
                      " contradicts it (--full-scale and --sensitivity convert units)");
  return Given;
}

// Alarm outranks input/output, which outranks the rest; the remaining codes are ranked by their
// numeric order through max.
int CombineExitCodes(int A, int B) {
  // A record graded red is what a script watching the machine must see.
  if (A == exAlarm || B == exAlarm) return exAlarm;
  if (A == exInputOutput || B == exInputOutput) return exInputOutput;
  return std::max(A, B);
}

int ForEachChannel(const TRecordingSource& Source, const char* SingleOutput,
                   const std::function<int(int Channel)>& Body) {
  const std::vector<int>& channels = Source.Selected();
  // SingleOutput names an output that can hold only one channel, so selecting several channels is
  // a usage error.
  if (channels.size() > 1 && SingleOutput != nullptr) {
    std::string names;
    for (int k : channels) names += (names.empty() ? "" : ", ") + Source.ChannelName(k);
    throw EUsageError(std::string(SingleOutput) + " holds one channel, and " + Source.File() +
                      " has " + std::to_string(channels.size()) + " (" + names +
                      "): choose one with --channel NAME|K");
  }
  int result = exSuccess;
  for (int k : channels) {
    // The channel heading is printed only when several channels run, and it is flushed before Body
    // writes anything.
    if (channels.size() > 1) {
      const std::string unit = Source.ChannelUnit(k);
      std::printf("# channel %s%s\n", Source.ChannelName(k).c_str(),
                  unit.empty() ? "" : (" (" + unit + ")").c_str());
      std::fflush(stdout);
    }
    result = CombineExitCodes(result, Body(k));
  }
  return result;
}

TMessageWatch::TMessageWatch(const std::string& Command) : FCommand(Command) {
  // The handler captures this, and the destructor restores the previous handler. Nested watches
  // must therefore be destroyed in reverse order. Every dialog is answered mrOk and counted.
  FPrevious =
      SetMessageDlgHandler([this](const std::string& Msg, TMsgDlgType, TMsgDlgButtons, int) {
        if (FBeforeMessage) FBeforeMessage();
        std::fprintf(stderr, "vandrel %s: %s\n", FCommand.c_str(), Msg.c_str());
        ++FCount;
        return static_cast<int>(mrOk);
      });
}

TMessageWatch::~TMessageWatch() {
  SetMessageDlgHandler(FPrevious);
}

TRecordSession::TRecordSession(const TRecordingSource& Source, int Channel,
                               const std::string& Command, TMeasuringPoint& Point)
    : FFile(Source.File()),
      FFormat(Source.Extension()),
      FMessages(Command),
      FPoint(Point),
      FRecording(Source.Recording()),
      FChannel(Channel),
      FMaxSamples(Source.Options().MaxSamples) {
  // A message first ends any progress line, so it starts on a line of its own.
  FMessages.SetBeforeMessage([this] { BreakProgress(); });
  // A null recording means a package format, which is imported whole here. Other formats are only
  // checked here and read one record at a time.
  if (FRecording == nullptr)
    LoadPackageFormat(FMaxSamples);
  else
    OpenChannel();
}

void TRecordSession::LoadPackageFormat(int32_t MaxSamples) {
  FReader = std::make_unique<TFileStoring>(nullptr);
  FReader->SetMPoint(&FPoint);
  FReader->SetMaxSamples(MaxSamples);
  // The reader's own choice by extension is case-sensitive; the format
  // readers themselves are not, and "REC.SGL" is a .sgl recording.
  FReader->SetFileName(FFile);
  // ".dat" uses ImportFile1 and ".sgl" uses ImportFile2. The remaining package extension, ".bin",
  // uses ImportFile3.
  if (FFormat == ".dat")
    FReader->ImportFile1(FFile);
  else if (FFormat == ".sgl")
    FReader->ImportFile2(FFile);
  else
    FReader->ImportFile3(FFile);
  NoteRefusal();
  // The file counts as damaged if the import raised any message or the reader reports an input
  // error.
  FDamaged = FMessages.Count() > 0 || FReader->InputError();
  FRecordCount = FReader->RecordCount();
  // An empty file is an input/output error, and the message says whether damage caused it.
  if (FRecordCount == 0)
    throw EInOutError(FFile + (FDamaged ? ": the file is damaged, no record to play"
                                        : ": the file holds no record"));
  if (FDamaged)
    std::fprintf(stderr,
                 "vandrel %s: %s is damaged (a record is short or unreadable); it holds %d "
                 "readable record%s, a short one played zero-filled to its count\n",
                 FMessages.Command().c_str(), FFile.c_str(), FRecordCount,
                 FRecordCount == 1 ? "" : "s");
}

void TRecordSession::OpenChannel() {
  const recordings::TChannel& c = FRecording->Channel(FChannel);
  const std::string where = FFile + ", channel " + c.Name;
  if (!c.Playable) throw EInOutError(where + " cannot be played: " + c.Refusal);
  // The count is checked against the limit before it is narrowed to int32_t.
  const int64_t records = FRecording->RecordCount(FChannel);
  if (records == 0) throw EInOutError(where + ": the channel holds no samples");
  if (records > kLargestMaxSamples)
    throw EInOutError(where + ": " + std::to_string(records) + " records are too many to play");
  FRecordCount = static_cast<int32_t>(records);
  // Record 1's length is checked against both limits before any record plays, and the message
  // suggests --block or --max-samples.
  const int64_t longest = FRecording->RecordLength(FChannel, 1);
  if (longest > kLargestMaxSamples || longest > FMaxSamples)
    throw EInOutError(where + ": a record of " + std::to_string(longest) +
                      " samples is longer than the limit of " + std::to_string(FMaxSamples) +
                      "; read it in records of --block N samples, or raise --max-samples");
}

void TRecordSession::NoteRefusal() {
  // The note is printed at most once per session.
  if (FReader->RefusedRecords() == 0 || FRefusalNoted) return;
  FRefusalNoted = true;
  BreakProgress();
  std::fprintf(stderr,
               "vandrel %s: a record may declare at most %d samples; --max-samples N raises "
               "the limit (up to %d)\n",
               FMessages.Command().c_str(), FReader->MaxSamples(), kLargestMaxSamples);
}

void TRecordSession::BreakProgress() {
  if (!FProgressShown) return;
  std::fputc('\n', stderr);
  FProgressShown = false;
}

bool TRecordSession::PlayOne(int32_t K) {
  // The counts are reset so that a failed play leaves them at zero.
  FPlayedCount = 0;
  FPlayedSpan = 0;
  const bool played = FReader ? PlayPackageRecord(K) : PlayChannelRecord(K);
  if (!played) return false;
  // A time point takes the record at its own length: padded to a power of
  // two, its zeros would enter every statistic and every filtered record.
  const int32_t n = FPlayedCount;
  // Only time points are shortened. For example, 1000 samples in a point of length 1024 are saved,
  // the length is set to 1000, and the samples are copied back.
  if (dynamic_cast<TTimePoint*>(&FPoint) != nullptr && n < FPoint.Length()) {
    // Setting a new length clears the signal: keep the record's samples aside.
    const float* data = FPoint.TimeSignal()->Data();
    FScratch.assign(data, data + n);
    FPoint.SetLength(n);
    FPoint.SetSampleTime(FPlayedSpan);
    // If the new length did not take, the record fails and is skipped.
    if (FPoint.TimeSignal()->Length() != n) return false;
    std::copy(FScratch.begin(), FScratch.end(), FPoint.TimeSignal()->Data());
  }
  return FPoint.Length() >= n;
}

bool TRecordSession::PlayPackageRecord(int32_t K) {
  const int before = FMessages.Count();
  if (FFormat == ".dat")
    FReader->ProcessRecord1(K);
  else
    FReader->ProcessRecord2(K);
  FReader->SetFileRecord(K);
  NoteRefusal();
  // A ".dat" record is refused for its count only when it is played.
  if (FReader->RefusedRecords() > 0) FDamaged = true;
  // A record that could not be put into the point leaves no count; one that
  // holds fewer values than its count is played zero-filled and flagged.
  const int32_t n = FReader->PlayedCount();
  // A record fails if it has no count or if any message appeared while it was read.
  if (n <= 0 || FMessages.Count() != before) return false;
  if (FReader->InputError()) {
    FDamaged = true;
    BreakProgress();
    std::fprintf(stderr,
                 "vandrel %s: record %d holds fewer values than its count of %d; the missing "
                 "ones are played as zeros\n",
                 FMessages.Command().c_str(), K, n);
  }
  FPlayedCount = n;
  FPlayedSpan = FReader->PlayedSpan();
  return true;
}

bool TRecordSession::PlayChannelRecord(int32_t K) {
  const int64_t n = FRecording->RecordLength(FChannel, K);
  // An empty record, or one longer than the limit, is not played and is skipped by Play.
  if (n < 1 || n > FMaxSamples) return false;
  const int32_t count = static_cast<int32_t>(n);
  // A spectrum point holds a power of two of samples: the record is
  // zero-padded, its samples keeping their interval, as the package's
  // readers play theirs.
  int32_t length = count;
  if (dynamic_cast<TTimePoint*>(&FPoint) == nullptr)
    while (length & (length - 1)) length += length & -length;
  const double rate = FRecording->Channel(FChannel).SampleRate;
  const float span = static_cast<float>(static_cast<double>(count) / rate);
  FPoint.SetLength(length);
  // The sample time is scaled by length/count so the interval stays the same. For example, 1000
  // samples at 1000 Hz span 1 s, and padding to 1024 gives 1.024 s at 1 ms per sample.
  FPoint.SetSampleTime(
      length == count ? span : static_cast<float>(static_cast<double>(span) * length / count));
  TTImeSignal* signal = FPoint.TimeSignal();
  // A point that did not take the length, or has no data, fails the record.
  if (signal == nullptr || signal->Length() != length || signal->Data() == nullptr) return false;
  float* data = signal->Data();
  try {
    FRecording->Read(FChannel, K, data);
  } catch (const EInOutError& e) {
    FDamaged = true;
    BreakProgress();
    std::fprintf(stderr, "vandrel %s: %s\n", FMessages.Command().c_str(), e.what());
    return false;
  }
  // The padding beyond the record's samples is zero-filled.
  std::fill(data + count, data + length, 0.0f);
  FPlayedCount = count;
  FPlayedSpan = span;
  return true;
}

void TRecordSession::SetRange(int32_t First, int32_t Last) {
  // A progress line is for a person watching, not for a log file.
  FProgress = Last - First + 1 >= 10 && isatty(fileno(stderr)) == 1;
  FLast = Last;
}

bool TRecordSession::Play(int32_t K) {
  if (FProgress) {
    // The carriage return rewrites the same line, and BreakProgress ends it before any other
    // output.
    std::fprintf(stderr, "\rrecord %d of %d", K, FLast);
    FProgressShown = true;
  }
  if (PlayOne(K)) return true;
  BreakProgress();
  std::fprintf(stderr, "vandrel %s: record %d skipped\n", FMessages.Command().c_str(), K);
  ++FSkipped;
  return false;
}

// Alarm comes first, then damage as an input/output error, then any other failure code. Skipped
// records turn success into a processing failure.
int TRecordSession::ExitCode(int Code) const {
  // A record graded red is what a script watching the machine must see,
  // whatever else the file held.
  if (Code == exAlarm) return exAlarm;
  if (FDamaged) return exInputOutput;
  if (Code != exSuccess) return Code;
  return FSkipped > 0 ? exProcessing : exSuccess;
}

}  // namespace vandrel::host
