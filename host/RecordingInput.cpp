#include "RecordingInput.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "Command.h"
#include "vandrel/platform/Exceptions.h"

namespace vandrel::host {

void CheckInputFile(const std::string& File) {
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::status(File, ec).type();
  if (type == std::filesystem::file_type::regular) return;
  if (type == std::filesystem::file_type::directory)
    throw EInOutError("cannot open " + File + ": it is a directory");
  // "none": the status could not be read (a folder on the way without search
  // permission), which leaves nothing to open either.
  if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::none)
    throw EInOutError("cannot open " + File + ": no such file");
  throw EInOutError("cannot open " + File + ": not a regular file");
}

std::string RecordingExtension(const std::string& File) {
  std::string ext = std::filesystem::path(File).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".sgl" && ext != ".bin" && ext != ".dat")
    throw EUsageError("unsupported file type '" + ext + "' (accepted: .sgl, .bin, .dat)");
  return ext;
}

std::string RecordingFormat(const std::string& File) {
  CheckInputFile(File);
  return RecordingExtension(File);
}

void LoadRecording(TFileStoring& Reader, const std::string& File, const std::string& Format) {
  // The reader's own choice by extension is case-sensitive; the format
  // readers themselves are not, and "REC.SGL" is a .sgl recording.
  Reader.SetFileName(File);
  if (Format == ".dat")
    Reader.ImportFile1(File);
  else if (Format == ".sgl")
    Reader.ImportFile2(File);
  else
    Reader.ImportFile3(File);
}

void PlayRecording(TFileStoring& Reader, const std::string& Format, int32_t K) {
  if (Format == ".dat")
    Reader.ProcessRecord1(K);
  else
    Reader.ProcessRecord2(K);
  Reader.SetFileRecord(K);
}

TMessageWatch::TMessageWatch(const std::string& Command) : FCommand(Command) {
  FPrevious =
      SetMessageDlgHandler([this](const std::string& Msg, TMsgDlgType, TMsgDlgButtons, int) {
        std::fprintf(stderr, "vandrel %s: %s\n", FCommand.c_str(), Msg.c_str());
        ++FCount;
        return static_cast<int>(mrOk);
      });
}

TMessageWatch::~TMessageWatch() {
  SetMessageDlgHandler(FPrevious);
}

TRecordingInput::TRecordingInput(const std::string& File, const std::string& Command)
    : FFormat(RecordingFormat(File)), FMessages(Command) {
  FReader.SetMPoint(&FPoint);
  LoadRecording(FReader, File, FFormat);
  // A record that could not be read whole, or one that shifted the records
  // after it: a filtered copy of what is left would pass for the recording.
  if (FMessages.Count() > 0 || FReader.InputError())
    throw EInOutError(File + ": the file is damaged");
  if (FReader.RecordCount() == 0) throw EInOutError(File + ": the file holds no record");
}

bool TRecordingInput::Play(int32_t K) {
  const int before = FMessages.Count();
  FReader.SetInputError(false);
  PlayRecording(FReader, FFormat, K);
  if (FMessages.Count() == before && FReader.InputError() && FReader.PlayedCount() > 0)
    std::fprintf(stderr, "vandrel %s: record %d holds fewer values than its count\n",
                 FMessages.Command().c_str(), K);
  if (FMessages.Count() != before || FReader.InputError()) return false;
  const int32_t n = FReader.PlayedCount();
  const int32_t played = FPoint.Length();
  if (n <= 0 || n > played) return false;
  if (n < played) {
    // Setting a new length clears the signal: keep the record's samples aside.
    const float* data = FPoint.TimeSignal()->Data();
    FScratch.assign(data, data + n);
    FPoint.SetLength(n);
    FPoint.SetSampleTime(FReader.PlayedSpan());
    if (FPoint.TimeSignal()->Length() != n) return false;
    std::copy(FScratch.begin(), FScratch.end(), FPoint.TimeSignal()->Data());
  }
  return true;
}

}  // namespace vandrel::host
