// Reading ".bin" recordings: little-endian int32 record count, then per
// record an int32 sample count, a float time span and the float samples.
#include <bit>
#include <cstring>
#include <memory>

#include "RecordMessages.h"
#include "vandrel/Storing.h"
#include "vandrel/platform/FileStream.h"

namespace vandrel {

namespace {

// The file is little-endian; on a big-endian host each 32-bit word turns.
void FromLittleEndian(void* Words, size_t Count) {
  if constexpr (std::endian::native == std::endian::big) {
    auto* b = static_cast<unsigned char*>(Words);
    for (size_t i = 0; i < Count; ++i, b += 4) {
      std::swap(b[0], b[3]);
      std::swap(b[1], b[2]);
    }
  } else {
    (void)Words;
    (void)Count;
  }
}

int32_t ReadInt32(TFileStream& Stream) {
  int32_t v = 0;
  Stream.ReadBuffer(&v, 4);
  FromLittleEndian(&v, 1);
  return v;
}

}  // namespace

void TFileStoring::ImportFile3(const std::string& FileName) {
  FInputError = false;
  try {
    TFileStream stream(FileName, fmOpenRead);
    const int64_t size = stream.Size();
    const int32_t records = ReadInt32(stream);
    int32_t record = 0;
    // The last record read, whole or short; a file that ends early keeps
    // the records before its end.
    int32_t readable = 0;
    for (int32_t i = 0; i < records; ++i) {
      if (record == MaxBlockRecords) {
        // The table is full: keep what it holds and flag the rest as unread.
        FInputError = true;
        break;
      }
      // The file ends before the record's count and time span: damaged.
      if (size - stream.Position() < 8) {
        FInputError = true;
        break;
      }
      ++record;
      TRecordSlot& slot = FRecords[record];
      const int32_t n = ReadInt32(stream);
      // A negative count means the file is damaged: nothing after it can be
      // trusted.
      if (n < 0) {
        slot.Release();
        FInputError = true;
        break;
      }
      const int64_t bytes = 4 + 4 * static_cast<int64_t>(n);
      const int64_t left = size - stream.Position();
      if (RefuseCount(record, n)) {
        // Refused unread; the records after it are read when the file holds
        // them.
        slot.Release();
        if (bytes > left) {
          FInputError = true;
          break;
        }
        stream.Seek(bytes, soCurrent);
        continue;
      }
      // A file that ends inside the record keeps the samples it holds; the
      // block is sized by those, never by the count alone.
      const int32_t stored = bytes <= left ? n : static_cast<int32_t>((left - 4) / 4);
      int64_t blockCapacity = 0;
      auto block = slot.TakeBlock(int64_t{stored} + 2, blockCapacity);
      block[0] = static_cast<float>(n);
      // The time span and the samples follow each other in the file and in
      // the block: one read, bytes unchanged.
      stream.ReadBuffer(block.get() + 1, 4 + 4 * static_cast<int64_t>(stored));
      FromLittleEndian(block.get() + 1, static_cast<size_t>(stored) + 1);
      slot.Block = std::move(block);
      slot.Capacity = blockCapacity;
      slot.Count = n;
      slot.Stored = stored;
      readable = record;
      if (stored < n) {
        FInputError = true;
        break;
      }
    }
    FRecordCount = readable;
    FFileRecord = 1;
  } catch (const std::exception&) {
    FInputError = true;
  }
}

}  // namespace vandrel
