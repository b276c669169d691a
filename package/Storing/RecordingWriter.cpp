// Writing ".sgl" and ".bin" recordings in the layouts the readers read.
#include "vandrel/Storing/RecordingWriter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "vandrel/Storing.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel {

// The limits are the readers' own.
static_assert(TRecordingWriter::MaxRecords == TFileStoring::MaxBlockRecords);
static_assert(TRecordingWriter::MaxSglCount == TFileStoring::SglCountLimit - 1);
static_assert(TRecordingWriter::MaxBinCount == TFileStoring::MaxPlayableCount);

namespace {

constexpr size_t kBufferSize = size_t{1} << 16;
// Room for the longest value text: a sign, 17 significant digits, a point,
// an exponent.
constexpr size_t kValueRoom = 32;

std::string Quoted(const std::string& FileName) {
  return "\"" + FileName + "\"";
}

// Writes V at Out as text that the readers convert back to the same float:
// they parse a double and narrow it. The shortest form that a float parse
// gives back almost always survives that double rounding too; where it does
// not, the exact decimal of the float is written, which the double parse
// holds exactly. Answers the end of the text.
char* PutValue(char* Out, float V) {
  auto r = std::to_chars(Out, Out + kValueRoom, V);
  double back = 0;
  std::from_chars(Out, r.ptr, back, std::chars_format::general);
  if (std::bit_cast<uint32_t>(static_cast<float>(back)) != std::bit_cast<uint32_t>(V))
    r = std::to_chars(Out, Out + kValueRoom, static_cast<double>(V));
  return r.ptr;
}

// A separator that a ".sgl" reader cannot take for anything else in a value
// line or a count line.
bool UsableSeparator(char C) {
  return C != '\0' && std::strchr(";0123456789+-eE \t\r\n", C) == nullptr;
}

}  // namespace

TRecordingWriter::TRecordingWriter(const std::string& FileName) : FFileName(FileName) {
  const std::string ext = ExtractFileExt(FileName);
  if (ext == ".bin") {
    FBinary = true;
  } else if (ext != ".sgl") {
    throw EInOutError("Cannot write " + Quoted(FileName) + ": a recording is named .sgl or .bin");
  }
  FSeparator = DecimalSeparator();
  if (!FBinary && !UsableSeparator(FSeparator))
    throw EInOutError("Cannot write " + Quoted(FileName) + ": the decimal separator '" +
                      std::string(1, FSeparator) + "' cannot be told apart in a .sgl recording");

  // A fresh file beside the target, so that saving is one rename within a
  // directory.
  FFile = CreateFileBeside(FileName, FTempName);
  // The writer buffers whole blocks itself.
  std::setvbuf(FFile, nullptr, _IONBF, 0);
  FBuffer.resize(kBufferSize);
  if (FBinary) {
    const int32_t none = 0;  // the record count, set by Close
    PutWords(&none, 1);
  }
}

TRecordingWriter::~TRecordingWriter() {
  Discard();
}

void TRecordingWriter::Discard() {
  if (FFile != nullptr) {
    std::fclose(FFile);
    FFile = nullptr;
    std::remove(FTempName.c_str());
  }
}

void TRecordingWriter::Fail(const std::string& What, int Code) {
  Discard();
  throw EInOutError(What, Code);
}

void TRecordingWriter::Flush() {
  if (FUsed == 0) return;
  errno = 0;
  if (std::fwrite(FBuffer.data(), 1, FUsed, FFile) != FUsed) {
    const int code = errno;
    Fail(FileErrorText("write", FFileName, code), code);
  }
  FUsed = 0;
}

void TRecordingWriter::Put(const void* Bytes, size_t Size) {
  const char* p = static_cast<const char*>(Bytes);
  while (Size > 0) {
    if (FUsed == FBuffer.size()) Flush();
    const size_t n = std::min(Size, FBuffer.size() - FUsed);
    std::memcpy(FBuffer.data() + FUsed, p, n);
    FUsed += n;
    p += n;
    Size -= n;
  }
}

void TRecordingWriter::PutWords(const void* Words, size_t Count) {
  if constexpr (std::endian::native == std::endian::little) {
    Put(Words, 4 * Count);
  } else {
    const auto* w = static_cast<const unsigned char*>(Words);
    for (size_t i = 0; i < Count; ++i, w += 4) {
      const unsigned char b[4] = {w[3], w[2], w[1], w[0]};
      Put(b, 4);
    }
  }
}

void TRecordingWriter::WriteRecord(const TMeasuringPoint& Point) {
  const TTImeSignal* signal = Point.TimeSignal();
  if (signal == nullptr)
    throw EInOutError("Cannot write a record to " + Quoted(FFileName) +
                      ": the point has no signal");
  WriteRecord(signal->Data(), signal->Length(), Point.SampleTime());
}

void TRecordingWriter::WriteRecord(const float* Samples, int32_t Count, float SampleTime) {
  const std::string record =
      "Cannot write record " + std::to_string(FRecordCount + 1) + " to " + Quoted(FFileName) + ": ";
  if (FFile == nullptr)
    throw EInOutError(record + (FClosed ? "the recording is closed" : "an earlier write failed"));
  if (FRecordCount == MaxRecords)
    throw EInOutError(record + "a recording holds at most " + std::to_string(MaxRecords) +
                      " records");
  const int32_t limit = FBinary ? MaxBinCount : MaxSglCount;
  if (Count < 1 || Count > limit)
    throw EInOutError(record + std::to_string(Count) + " samples (a record holds 1 to " +
                      std::to_string(limit) + ")");
  if (Samples == nullptr) throw EInOutError(record + "no samples");
  if (!std::isfinite(SampleTime) || SampleTime <= 0)
    throw EInOutError(record + "its time span must be a positive number");
  if (!FBinary) {
    const float* bad =
        std::find_if(Samples, Samples + Count, [](float x) { return !std::isfinite(x); });
    if (bad != Samples + Count)
      throw EInOutError(record + "sample " + std::to_string(bad - Samples) +
                        " is not a finite number, which a .sgl recording cannot hold");
  }

  if (FBinary) {
    PutWords(&Count, 1);
    PutWords(&SampleTime, 1);
    if constexpr (std::endian::native == std::endian::little) {
      // Long records go from the caller's samples straight to the file.
      if (4 * static_cast<size_t>(Count) > FBuffer.size() - FUsed) {
        Flush();
        const size_t bytes = 4 * static_cast<size_t>(Count);
        errno = 0;
        if (std::fwrite(Samples, 1, bytes, FFile) != bytes) {
          const int code = errno;
          Fail(FileErrorText("write", FFileName, code), code);
        }
      } else {
        Put(Samples, 4 * static_cast<size_t>(Count));
      }
    } else {
      PutWords(Samples, static_cast<size_t>(Count));
    }
  } else {
    PutSglRecord(Samples, Count, SampleTime);
  }
  ++FRecordCount;
}

void TRecordingWriter::PutSglRecord(const float* Samples, int32_t Count, float SampleTime) {
  const char sep = FSeparator;
  auto text = [sep](char* Begin, char* End) {
    if (sep != '.') std::replace(Begin, End, '.', sep);
    return End;
  };
  char line[kValueRoom + 2];
  char* e = std::to_chars(line, line + kValueRoom, Count).ptr;
  *e++ = '\r';
  *e++ = '\n';
  Put(line, static_cast<size_t>(e - line));
  e = text(line, PutValue(line, SampleTime));
  *e++ = '\r';
  *e++ = '\n';
  Put(line, static_cast<size_t>(e - line));

  for (int32_t i = 0; i < Count; ++i) {
    if (FBuffer.size() - FUsed < kValueRoom + 1) Flush();
    char* const start = FBuffer.data() + FUsed;
    char* p = start;
    if (i > 0) *p++ = ';';
    p = text(p, PutValue(p, Samples[i]));
    FUsed += static_cast<size_t>(p - start);
  }
  // The end of the value line and an empty closing line.
  Put("\r\n\r\n", 4);
}

void TRecordingWriter::Close() {
  if (FClosed) return;
  if (FFile == nullptr)
    throw EInOutError("Cannot save " + Quoted(FFileName) + ": an earlier write failed");
  Flush();
  if (FBinary) {
    errno = 0;
    const auto n = static_cast<uint32_t>(FRecordCount);
    const unsigned char count[4] = {
        static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
        static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    if (std::fseek(FFile, 0, SEEK_SET) != 0 || std::fwrite(count, 1, 4, FFile) != 4) {
      const int code = errno;
      Fail(FileErrorText("write", FFileName, code), code);
    }
  }
  errno = 0;
  const int closed = std::fclose(FFile);
  FFile = nullptr;
  if (closed != 0) {
    const int code = errno;
    std::remove(FTempName.c_str());
    throw EInOutError(FileErrorText("write", FFileName, code), code);
  }
  errno = 0;
  if (std::rename(FTempName.c_str(), FFileName.c_str()) != 0) {
    const int code = errno;
    std::remove(FTempName.c_str());
    throw EInOutError(FileErrorText("save", FFileName, code), code);
  }
  FClosed = true;
}

}  // namespace vandrel
