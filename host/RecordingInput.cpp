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
  const std::string ext = LowerCase(std::filesystem::path(File).extension().string());
  if (ext != ".sgl" && ext != ".bin" && ext != ".dat")
    throw EUsageError("unsupported file type '" + ext + "' (accepted: .sgl, .bin, .dat)");
  return ext;
}

std::string RecordingFormat(const std::string& File) {
  CheckInputFile(File);
  return RecordingExtension(File);
}

bool ParseMaxSamplesOption(TArgs& A, int32_t& MaxSamples) {
  if (!A.Is("--max-samples")) return false;
  MaxSamples = ParseIntOption("sample limit", A.Value(), 1, kLargestMaxSamples);
  return true;
}

TMessageWatch::TMessageWatch(const std::string& Command) : FCommand(Command) {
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

TRecordSession::TRecordSession(const std::string& File, const std::string& Command,
                               TMeasuringPoint& Point, int32_t MaxSamples)
    : FFile(File), FFormat(RecordingFormat(File)), FMessages(Command), FPoint(Point) {
  FMessages.SetBeforeMessage([this] { BreakProgress(); });
  FReader.SetMPoint(&FPoint);
  FReader.SetMaxSamples(MaxSamples);
  // The reader's own choice by extension is case-sensitive; the format
  // readers themselves are not, and "REC.SGL" is a .sgl recording.
  FReader.SetFileName(File);
  if (FFormat == ".dat")
    FReader.ImportFile1(File);
  else if (FFormat == ".sgl")
    FReader.ImportFile2(File);
  else
    FReader.ImportFile3(File);
  NoteRefusal();
  FDamaged = FMessages.Count() > 0 || FReader.InputError();
  if (FReader.RecordCount() == 0)
    throw EInOutError(File + (FDamaged ? ": the file is damaged, no record to play"
                                       : ": the file holds no record"));
  if (FDamaged)
    std::fprintf(stderr,
                 "vandrel %s: %s is damaged (a record is short or unreadable); it holds %d "
                 "readable record%s, a short one played zero-filled to its count\n",
                 Command.c_str(), File.c_str(), FReader.RecordCount(),
                 FReader.RecordCount() == 1 ? "" : "s");
}

void TRecordSession::NoteRefusal() {
  if (FReader.RefusedRecords() == 0 || FRefusalNoted) return;
  FRefusalNoted = true;
  BreakProgress();
  std::fprintf(stderr,
               "vandrel %s: a record may declare at most %d samples; --max-samples N raises "
               "the limit (up to %d)\n",
               FMessages.Command().c_str(), FReader.MaxSamples(), kLargestMaxSamples);
}

void TRecordSession::BreakProgress() {
  if (!FProgressShown) return;
  std::fputc('\n', stderr);
  FProgressShown = false;
}

bool TRecordSession::PlayOne(int32_t K) {
  const int before = FMessages.Count();
  if (FFormat == ".dat")
    FReader.ProcessRecord1(K);
  else
    FReader.ProcessRecord2(K);
  FReader.SetFileRecord(K);
  NoteRefusal();
  // A ".dat" record is refused for its count only when it is played.
  if (FReader.RefusedRecords() > 0) FDamaged = true;
  // A record that could not be put into the point leaves no count; one that
  // holds fewer values than its count is played zero-filled and flagged.
  const int32_t n = FReader.PlayedCount();
  if (n <= 0 || FMessages.Count() != before) return false;
  if (FReader.InputError()) {
    FDamaged = true;
    BreakProgress();
    std::fprintf(stderr,
                 "vandrel %s: record %d holds fewer values than its count of %d; the missing "
                 "ones are played as zeros\n",
                 FMessages.Command().c_str(), K, n);
  }
  // A time point takes the record at its own length: padded to a power of
  // two, its zeros would enter every statistic and every filtered record.
  if (dynamic_cast<TTimePoint*>(&FPoint) != nullptr && n < FPoint.Length()) {
    // Setting a new length clears the signal: keep the record's samples aside.
    const float* data = FPoint.TimeSignal()->Data();
    FScratch.assign(data, data + n);
    FPoint.SetLength(n);
    FPoint.SetSampleTime(FReader.PlayedSpan());
    if (FPoint.TimeSignal()->Length() != n) return false;
    std::copy(FScratch.begin(), FScratch.end(), FPoint.TimeSignal()->Data());
  }
  return FPoint.Length() >= n;
}

void TRecordSession::SetRange(int32_t First, int32_t Last) {
  // A progress line is for a person watching, not for a log file.
  FProgress = Last - First + 1 >= 10 && isatty(fileno(stderr)) == 1;
  FLast = Last;
}

bool TRecordSession::Play(int32_t K) {
  if (FProgress) {
    std::fprintf(stderr, "\rrecord %d of %d", K, FLast);
    FProgressShown = true;
  }
  if (PlayOne(K)) return true;
  BreakProgress();
  std::fprintf(stderr, "vandrel %s: record %d skipped\n", FMessages.Command().c_str(), K);
  ++FSkipped;
  return false;
}

int TRecordSession::ExitCode(int Code) const {
  // A record graded red is what a script watching the machine must see,
  // whatever else the file held.
  if (Code == exAlarm) return exAlarm;
  if (FDamaged) return exInputOutput;
  if (Code != exSuccess) return Code;
  return FSkipped > 0 ? exProcessing : exSuccess;
}

}  // namespace vandrel::host
