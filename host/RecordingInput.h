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
#include <string>
#include <vector>

#include "Command.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/Storing.h"
#include "vandrel/platform/Dialogs.h"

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

// ".sgl", ".bin" or ".dat" for File's extension in any letter case; raises
// EUsageError for another extension. Looks at the name alone.
std::string RecordingExtension(const std::string& File);

// RecordingExtension of a file that passed CheckInputFile: a missing file
// is reported as such, whatever its name.
std::string RecordingFormat(const std::string& File);

// The most samples a record may declare unless --max-samples says
// otherwise: 2^26 (256 MiB of samples), and the most it may say: 2^28, the
// longest signal a point holds.
constexpr int32_t kDefaultMaxSamples = int32_t{1} << 26;
constexpr int32_t kLargestMaxSamples = int32_t{1} << 28;

// Takes the current argument of A when it is --max-samples (with its
// value, 1 to kLargestMaxSamples) and answers true; false for any other.
bool ParseMaxSamplesOption(TArgs& A, int32_t& MaxSamples);

// The line of a reading command's help that describes --max-samples.
#define VANDREL_MAX_SAMPLES_HELP                                                    \
  "  --max-samples N   refuse a record that declares more than N samples, before\n" \
  "                    memory is taken for it (default 67108864 = 2^26, at most\n"  \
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

class TRecordSession {
 public:
  // Loads File (.sgl, .bin or .dat, the extension in any letter case) for
  // playing into Point, which must outlive the session. A record may
  // declare at most MaxSamples samples. Raises EUsageError for another
  // extension and EInOutError for a file that is missing or holds no
  // readable record. A damaged file is named on standard error.
  TRecordSession(const std::string& File, const std::string& Command, TMeasuringPoint& Point,
                 int32_t MaxSamples);
  TRecordSession(const TRecordSession&) = delete;
  TRecordSession& operator=(const TRecordSession&) = delete;

  const std::string& File() const { return FFile; }
  int32_t RecordCount() const { return FReader.RecordCount(); }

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
  int32_t PlayedCount() const { return FReader.PlayedCount(); }
  float PlayedSpan() const { return FReader.PlayedSpan(); }

  // The file was found damaged, at its load or by a record played (short,
  // or refused for its count).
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
  // Plays record K into the point; false when it cannot be played.
  bool PlayOne(int32_t K);
  void NoteRefusal();

  std::string FFile;
  std::string FFormat;
  TMessageWatch FMessages;
  TMeasuringPoint& FPoint;
  TFileStoring FReader;
  std::vector<float> FScratch;
  bool FDamaged = false;
  bool FRefusalNoted = false;
  bool FProgress = false;
  bool FProgressShown = false;
  int32_t FLast = 0;
  int FSkipped = 0;
};

}  // namespace vandrel::host
