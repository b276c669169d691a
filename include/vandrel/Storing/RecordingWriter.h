// Writing recordings in the two formats the file readers play as record
// blocks: ".sgl" (text) and ".bin" (binary, little-endian), in exactly the
// layouts TFileStoring reads, so that every record written reads back with
// the same sample count, time span and sample bits.
//
// A recording is written record by record and saved by Close(): until then
// the records go to a temporary file beside FileName, so that a failure or
// an abandoned writer never leaves a half-written recording under FileName
// (and leaves a file that was there before untouched).
//
// Text values are written in their shortest form that reads back to the same
// float, with the DecimalSeparator() in effect when the writer was created;
// the readers must use the same separator.
//
// Every failure raises EInOutError (vandrel/platform/Exceptions.h): a file
// that cannot be created, written or saved, and a record the readers could
// not play back exactly (see WriteRecord). A record that is refused is not
// written at all; the writer stays usable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"

namespace vandrel {

class VANDREL_API TRecordingWriter {
 public:
  // The most records a recording may hold: the readers' record table.
  static constexpr int32_t MaxRecords = 9999;
  // The longest record of each format: a ".sgl" count line must stay below
  // 200000000; a ".bin" record is at most as long as the longest signal a
  // point holds (2^28 samples).
  static constexpr int32_t MaxSglCount = 199999999;
  static constexpr int32_t MaxBinCount = 268435456;

  // Starts a recording to be saved as FileName; its extension (".sgl" or
  // ".bin", compared case-sensitively as the readers do) selects the format.
  // Raises EInOutError for another extension, for a DecimalSeparator() that
  // a ".sgl" reader would mistake for part of the format (';', a digit, a
  // sign, 'e', 'E', a blank or a line end), and when the temporary file
  // cannot be created.
  explicit TRecordingWriter(const std::string& FileName);
  TRecordingWriter(const TRecordingWriter&) = delete;
  TRecordingWriter& operator=(const TRecordingWriter&) = delete;
  // Without a successful Close() the records written are discarded and
  // FileName is left as it was.
  ~TRecordingWriter();

  const std::string& FileName() const { return FFileName; }
  // Records written so far.
  int32_t RecordCount() const { return FRecordCount; }

  // Appends one record: Count samples from Samples (which holds at least
  // Count floats; not kept) covering SampleTime (the time span of the whole
  // record, as a measuring point's SampleTime). Refused with EInOutError,
  // before anything of it is written: after Close() or a failed write;
  // beyond MaxRecords records; Samples null; Count below 1 or above the
  // format's maximum; SampleTime not finite or not above 0; and, for ".sgl",
  // a sample that is not finite (text holds no infinities or NaNs).
  void WriteRecord(const float* Samples, int32_t Count, float SampleTime);
  // Appends the signal of Point: its TimeSignal's samples over its SampleTime.
  void WriteRecord(const TMeasuringPoint& Point);

  // Completes the recording and saves it as FileName, replacing a file of
  // that name. Raises EInOutError when that fails; the records are then
  // discarded. A second Close() does nothing.
  void Close();

 private:
  void Put(const void* Bytes, size_t Size);
  // Words are 32-bit values, written little-endian.
  void PutWords(const void* Words, size_t Count);
  void PutSglRecord(const float* Samples, int32_t Count, float SampleTime);
  void Flush();
  // Gives up the temporary file and raises EInOutError with What.
  [[noreturn]] void Fail(const std::string& What, int Code);
  void Discard();

  std::string FFileName;
  std::string FTempName;
  std::FILE* FFile = nullptr;
  bool FBinary = false;
  bool FClosed = false;
  char FSeparator = '.';
  int32_t FRecordCount = 0;
  std::vector<char> FBuffer;
  size_t FUsed = 0;
};

}  // namespace vandrel
