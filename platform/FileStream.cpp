/*
 * Wraps a C stdio FILE as a stream of bytes. The open mode selects the fopen mode: fmCreate
 * creates or truncates the file for reading and writing, write and read-write modes open an
 * existing file for update, everything else opens it for reading. Read and Write return how many
 * bytes moved, while ReadBuffer and WriteBuffer throw when fewer moved than asked. Seek, Position
 * and Size are built on fseek and ftell; failures to open become EFCreateError or EFOpenError with
 * the errno text.
 */
#include "vandrel/platform/FileStream.h"

#include <cerrno>
#include <cstring>

#include "vandrel/platform/SysUtils.h"

namespace vandrel {

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
  const char* how = "rb";
  // fmCreate is compared as a whole value; for the other modes only the low two bits choose the
  // access.
  if (Mode == fmCreate)
    how = "w+b";
  else if ((Mode & 3) == fmOpenWrite || (Mode & 3) == fmOpenReadWrite)
    how = "r+b";
  // errno is reset so the message reports the failure of this fopen, not an older one.
  errno = 0;
  FFile = std::fopen(FileName.c_str(), how);
  if (FFile == nullptr) {
    const std::string msg = FileErrorText(Mode == fmCreate ? "create" : "open", FileName, errno);
    if (Mode == fmCreate) throw EFCreateError(msg);
    throw EFOpenError(msg);
  }
  // Callers read and write whole blocks: no second buffer in between.
  std::setvbuf(FFile, nullptr, _IONBF, 0);
}

TFileStream::~TFileStream() {
  if (FFile != nullptr) std::fclose(FFile);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // A short count means end of file or an error; the two are not told apart here.
  return static_cast<int64_t>(std::fread(Buffer, 1, static_cast<std::size_t>(Count), FFile));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  return static_cast<int64_t>(std::fwrite(Buffer, 1, static_cast<std::size_t>(Count), FFile));
}

void TFileStream::ReadBuffer(void* Buffer, int64_t Count) {
  // A zero count returns without calling Read; any shortfall throws EReadError.
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError();
}

void TFileStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError();
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  if (std::fseek(FFile, static_cast<long>(Offset), whence) != 0)
    throw EStreamError("Cannot seek in \"" + FFileName + "\". " + Reason(errno));
  return Position();
}

int64_t TFileStream::Position() {
  return static_cast<int64_t>(std::ftell(FFile));
}

// Saves the current position, seeks to the end to read the size, then seeks back. Example: at
// position 10 in a 100-byte file it returns 100 and the position is 10 again.
int64_t TFileStream::Size() {
  const long here = std::ftell(FFile);
  if (here < 0 || std::fseek(FFile, 0, SEEK_END) != 0)
    throw EStreamError("Cannot seek in \"" + FFileName + "\". " + Reason(errno));
  const long size = std::ftell(FFile);
  std::fseek(FFile, here, SEEK_SET);
  return static_cast<int64_t>(size);
}

}  // namespace vandrel
