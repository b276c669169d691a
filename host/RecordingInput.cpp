#include "RecordingInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Command.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/FileStream.h"
#include "vandrel/platform/SysUtils.h"
#include "vandrel/platform/TextFile.h"

namespace vandrel::host {

TRecordingInput::TRecordingInput(const std::string& File, const std::string& Command)
    : FCommand(Command) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(File, ec))
    throw EInOutError("cannot open " + File + ": no such file");
  const std::string ext = ExtractFileExt(File);
  if (ext != ".sgl" && ext != ".bin" && ext != ".dat")
    throw EUsageError("unsupported file type '" + ext + "' (accepted: .sgl, .bin, .dat)");

  FPrevious =
      SetMessageDlgHandler([this](const std::string& Msg, TMsgDlgType, TMsgDlgButtons, int) {
        std::fprintf(stderr, "vandrel %s: %s\n", FCommand.c_str(), Msg.c_str());
        ++FMessages;
        return static_cast<int>(mrOk);
      });
  try {
    FReader.SetMPoint(&FPoint);
    FReader.SetFileName(File);
    FReader.LoadFile();
    // A record that could not be read shifts the records after it, and a
    // filtered copy of what is left would pass for the whole recording.
    if (FMessages > 0 || FReader.InputError()) throw EInOutError(File + ": the file is damaged");
    if (FReader.RecordCount() == 0) throw EInOutError(File + ": the file holds no record");
    if (ext == ".sgl") ScanSgl(File);
    if (ext == ".bin") ScanBin(File);
    if (ext == ".dat") ScanDat(File);
  } catch (...) {
    SetMessageDlgHandler(FPrevious);
    throw;
  }
}

TRecordingInput::~TRecordingInput() {
  SetMessageDlgHandler(FPrevious);
}

void TRecordingInput::ScanSgl(const std::string& File) {
  // Every record of a file read without a message took four lines.
  TTextFile text(File);
  for (int32_t k = 0; k < FReader.RecordCount(); ++k) {
    int32_t n = 0;
    if (!TryStrToInt(text.ReadLn(), n)) throw EInOutError(File + ": the file is damaged");
    FCounts.push_back(n);
    for (int i = 0; i < 3; ++i) text.ReadLn();
  }
}

void TRecordingInput::ScanBin(const std::string& File) {
  TFileStream stream(File, fmOpenRead);
  auto word = [&stream] {
    unsigned char b[4];
    stream.ReadBuffer(b, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 |
                                static_cast<uint32_t>(b[3]) << 24);
  };
  word();  // the record count
  for (int32_t k = 0; k < FReader.RecordCount(); ++k) {
    const int32_t n = word();
    FCounts.push_back(n);
    stream.Seek(4 + 4 * static_cast<int64_t>(n), soCurrent);
  }
}

void TRecordingInput::ScanDat(const std::string& File) {
  // Record k's data line is line 4k - 1; its field 2 is the sample count,
  // the text after the field's last blank, rounded as the reader rounds it.
  // A count that does not convert is left 0: the reader refuses that record.
  TTextFile text(File);
  text.ReadLn();
  text.ReadLn();
  for (int32_t k = 0; k < FReader.RecordCount(); ++k) {
    if (k > 0)
      for (int i = 0; i < 3; ++i) text.ReadLn();
    const std::string_view line = text.ReadLn();
    std::string_view field = line;
    for (int f = 0; f < 2 && !field.empty(); ++f) {
      const size_t comma = field.find(',');
      field = comma == std::string_view::npos ? std::string_view() : field.substr(comma + 1);
    }
    field = field.substr(0, field.find(','));
    const size_t blank = field.rfind(' ');
    if (blank != std::string_view::npos) field = field.substr(blank + 1);
    double count = 0;
    int32_t n = 0;
    if (TryStrToFloat(field, count)) {
      count = std::nearbyint(count);
      if (count >= 1 && count <= TFileStoring::MaxPlayableCount) n = static_cast<int32_t>(count);
    }
    FCounts.push_back(n);
  }
}

bool TRecordingInput::Play(int32_t K) {
  const int before = FMessages;
  FReader.SetInputError(false);
  FReader.ProcessRecord(K);
  if (FMessages != before || FReader.InputError()) return false;
  const int32_t played = FPoint.Length();
  const int32_t n = K >= 1 && K <= static_cast<int32_t>(FCounts.size()) ? FCounts[K - 1] : played;
  if (n <= 0 || n > played) return false;
  if (n < played) {
    // Setting a new length clears the signal: keep the record's samples aside.
    const float* data = FPoint.TimeSignal()->Data();
    FScratch.assign(data, data + n);
    FPoint.SetLength(n);
    if (FPoint.TimeSignal()->Length() != n) return false;
    std::copy(FScratch.begin(), FScratch.end(), FPoint.TimeSignal()->Data());
  }
  return true;
}

}  // namespace vandrel::host
