// Playing recordings for the commands. One record session serves spectrum,
// monitor, filter and run alike: it checks and opens the file, bounds the
// samples a record may declare, applies the rule for damaged files, plays
// the records asked for (with the ones before them when a filter must be
// warm), shows the progress line and passes the reader's messages to the
// user, each once, prefixed by the command.
//
// The rule for damaged files: a file whose load reported a record that
// could not be read whole, or holds a record with fewer values than its
// count or one declaring more samples than the limit, is damaged. Its readable records are played
// all the same; a short record plays its values followed by zeros up to its count and is named on
// standard error, a record that cannot be played is named and skipped. The
// command shows what it played and then exits 2 (input/output).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/Storing.h"
#include "vandrel/platform/Dialogs.h"
#include "vandrel/recordings/Recording.h"

namespace vandrel::host {

// Why a FIFO or a device is not read: a reader could wait on it or read it
// without end.
inline constexpr const char* kNotRegular = "Not a regular file";

// Raises EInOutError in the package's wording (Cannot open file "FILE".
// REASON, FileErrorText) unless File names a regular file, links followed:
// one that is missing or cannot be reached (the system's reason), a
// directory ("Is a directory"), or anything else (kNotRegular). Every file the
// host reads by name passes here first.
void CheckInputFile(const std::string& File);

// The extension of File in lower case when it names a recording the
// program plays: the package's ".sgl", ".bin", ".dat", or one of the
// recordings library's (sound files, universal files, CSV tables); raises
// EUsageError for another extension. Looks at the name alone.
std::string RecordingExtension(const std::string& File);

// RecordingExtension of a file that passed CheckInputFile: a missing file
// is reported as such, whatever its name.
std::string RecordingFormat(const std::string& File);

// True for the package's own formats (".sgl", ".bin", ".dat").
bool PackageFormat(const std::string& Extension);

// The most samples a record may declare unless --max-samples says
// otherwise: 2^26 (256 MiB of samples), and the most it may say: 2^28, the
// longest signal a point holds.
constexpr int32_t kDefaultMaxSamples = int32_t{1} << 26;
constexpr int32_t kLargestMaxSamples = int32_t{1} << 28;

// The options of every command that reads recordings.
struct TRecordingOptions {
  int32_t MaxSamples = kDefaultMaxSamples;
  bool MaxSamplesGiven = false;
  // A channel's name or 1-based number; empty: every channel.
  std::string Channel;
  // Samples per record of a stream (sound file, CSV table); 0: a record per
  // channel.
  int64_t Block = 0;
  // Hz, for a CSV table without a time column; 0: not given.
  double SampleRate = 0;
  // Volts at full scale, for samples given as fractions of full scale; 0:
  // not given.
  double FullScale = 0;
  // The sensor's sensitivity in volts per SensitivityUnit (from
  // "--sensitivity 100mV/g"); 0: not given.
  double Sensitivity = 0;
  std::string SensitivityUnit;
  // Any option beyond --max-samples, which the package's formats refuse.
  bool LibraryOptionsGiven() const {
    return !Channel.empty() || Block != 0 || SampleRate != 0 || FullScale != 0 || Sensitivity != 0;
  }
};

// Takes the current argument of A when it is one of the recording options
// (--max-samples, --channel, --block, --sample-rate, --full-scale,
// --sensitivity, with its value) and answers true; false for any other.
bool ParseRecordingOption(TArgs& A, TRecordingOptions& O);

// The lines of a reading command's help that describe the recording options.
#define VANDREL_RECORDING_HELP                                                          \
  "recordings (.sgl .bin .dat; .wav .flac and the other sound files; .uff/.unv data\n"  \
  "sets 58; .csv; `vandrel info FILE` lists a file's channels):\n"                      \
  "  --channel NAME|K  play only this channel (default: every channel, each reported\n" \
  "                    under its name)\n"                                               \
  "  --block N         records of N samples from a sound file or CSV table (default:\n" \
  "                    the whole channel is one record)\n"                              \
  "  --sample-rate HZ  the sample rate of a CSV table without a time column\n"          \
  "  --full-scale V    volts at full scale: turns an integer sound file's fractions\n"  \
  "                    of full scale (unit FS) into volts\n"                            \
  "  --sensitivity S   the sensor's sensitivity, as 100mV/g or 10.2mV/(m/s^2): turns\n" \
  "                    volts into the sensor's unit (needs --full-scale for FS data)\n" \
  "  --max-samples N   refuse a record that declares more than N samples, before\n"     \
  "                    memory is taken for it (default 67108864 = 2^26, at most\n"      \
  "                    268435456 = 2^28)\n"

// While alive, the readers' messages go to standard error prefixed with
// "vandrel <Command>: " and are counted.
class TMessageWatch {
 public:
  explicit TMessageWatch(const std::string& Command);
  ~TMessageWatch();
  TMessageWatch(const TMessageWatch&) = delete;
  TMessageWatch& operator=(const TMessageWatch&) = delete;
  int Count() const { return FCount; }
  const std::string& Command() const { return FCommand; }
  // Called before each message is written (to end a progress line).
  void SetBeforeMessage(std::function<void()> Value) { FBeforeMessage = std::move(Value); }

 private:
  std::string FCommand;
  std::function<void()> FBeforeMessage;
  TMessageDlgHandler FPrevious;
  int FCount = 0;
};

// A recording opened for playing: the package's formats through its file
// reader (one channel), the others through the recordings library. The
// channels to play are the ones --channel names, else all of them.
class TRecordingSource {
 public:
  // Raises EUsageError for an extension no reader takes, an option the
  // format does not take, or a --channel the file does not hold (naming its
  // channels); EInOutError for a file that is missing or cannot be read.
  // For a Command that plays the channels, every channel is chosen that can
  // be played; the others (a spectrum, complex values) are named on
  // standard error, and a file without any raises EInOutError. With an
  // empty Command (a command that only describes the file) every channel
  // is chosen.
  TRecordingSource(const std::string& File, const TRecordingOptions& Options,
                   const std::string& Command);
  ~TRecordingSource();
  TRecordingSource(const TRecordingSource&) = delete;
  TRecordingSource& operator=(const TRecordingSource&) = delete;

  const std::string& File() const { return FFile; }
  const std::string& Extension() const { return FExtension; }
  const TRecordingOptions& Options() const { return FOptions; }
  // The library's recording; null for the package's formats.
  recordings::TRecording* Recording() const { return FRecording.get(); }
  // The channels to play, as indexes for TRecordSession.
  const std::vector<int>& Selected() const { return FSelected; }
  // Channel K's name ("" for the package's formats, which do not name it)
  // and its unit after calibration ("" when the file does not say).
  std::string ChannelName(int K) const;
  std::string ChannelUnit(int K) const;
  // "FILE" or "FILE, channel NAME", as outputs name their source.
  std::string Describe(int K) const;

 private:
  std::string FFile;
  std::string FExtension;
  TRecordingOptions FOptions;
  std::unique_ptr<recordings::TRecording> FRecording;
  std::vector<int> FSelected;
};

// The units a command's output names for channel K of Source: Given (the
// command's --units) when it was given, else the channel's own unit, else
// Default. Raises EUsageError when --units contradicts the unit the file
// gives.
std::string ChannelUnits(const TRecordingSource& Source, int K, const std::string& Given,
                         const std::string& Default);

// The exit code of two outcomes together (channels of one run): exAlarm
// when either is, else exInputOutput, else the larger.
int CombineExitCodes(int A, int B);

// Runs Body for each channel of Source.Selected(), in order; with several,
// each run's output is preceded by a line "# channel NAME (UNIT)" on
// standard output. SingleOutput names an output that holds one channel (a
// CSV or JSON table, a plot; nullptr when there is none): several channels
// are then refused with EUsageError naming them. Answers the exit code of
// the runs together: exAlarm when one is, else exInputOutput, else the
// largest.
int ForEachChannel(const TRecordingSource& Source, const char* SingleOutput,
                   const std::function<int(int Channel)>& Body);

class TRecordSession {
 public:
  // Opens channel Channel of Source for playing into Point, which must
  // outlive the session, as Source must. A record may declare at most
  // Source.Options().MaxSamples samples. Raises EInOutError for a file that
  // holds no readable record, a channel that cannot be played (a spectrum,
  // complex values) or a record beyond the limit. A damaged file is named on
  // standard error.
  TRecordSession(const TRecordingSource& Source, int Channel, const std::string& Command,
                 TMeasuringPoint& Point);
  TRecordSession(const TRecordSession&) = delete;
  TRecordSession& operator=(const TRecordSession&) = delete;

  const std::string& File() const { return FFile; }
  int32_t RecordCount() const { return FRecordCount; }

  // The records to be played, First to Last, for the progress line (shown
  // on a terminal for ten records or more).
  void SetRange(int32_t First, int32_t Last);
  // Plays record K (1 .. RecordCount()) into the point, showing the
  // progress line; false, after naming it, when the record cannot be
  // played. A short record is played zero-filled and named.
  bool Play(int32_t K);
  // The first record to play so that records First to Last are shown, with
  // Warm the records before First too (a filter run over them is warm when
  // record First comes): 1 with Warm, else First.
  static int32_t Start(int32_t First, bool Warm) { return Warm ? 1 : First; }

  // The record played last, as the file gives it: its sample count and
  // time span. A time point holds it at that length; a spectrum point
  // zero-padded to a power of two, over a span grown in proportion.
  int32_t PlayedCount() const { return FPlayedCount; }
  float PlayedSpan() const { return FPlayedSpan; }

  // The file was found damaged, at its load or by a record played (short,
  // or refused for its count, or unreadable).
  bool Damaged() const { return FDamaged; }
  // Records that could not be played.
  int Skipped() const { return FSkipped; }
  // The exit code of a command whose own outcome is Code: exAlarm when Code
  // is, else exInputOutput for a damaged file, else Code when it is not
  // exSuccess, else exProcessing when a record was skipped.
  int ExitCode(int Code = exSuccess) const;

  // Ends a progress line on standard error, if one is shown, before a
  // command writes a diagnostic of its own there, and after the last record.
  void BreakProgress();

 private:
  void LoadPackageFormat(int32_t MaxSamples);
  void OpenChannel();
  // Plays record K into the point; false when it cannot be played.
  bool PlayOne(int32_t K);
  bool PlayPackageRecord(int32_t K);
  bool PlayChannelRecord(int32_t K);
  void NoteRefusal();

  std::string FFile;
  std::string FFormat;
  TMessageWatch FMessages;
  TMeasuringPoint& FPoint;
  recordings::TRecording* FRecording = nullptr;
  int FChannel = 0;
  int32_t FMaxSamples = kDefaultMaxSamples;
  std::unique_ptr<TFileStoring> FReader;
  std::vector<float> FScratch;
  int32_t FRecordCount = 0;
  int32_t FPlayedCount = 0;
  float FPlayedSpan = 0;
  bool FDamaged = false;
  bool FRefusalNoted = false;
  bool FProgress = false;
  bool FProgressShown = false;
  int32_t FLast = 0;
  int FSkipped = 0;
};

}  // namespace vandrel::host
