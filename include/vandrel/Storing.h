// File readers: components that play recorded signals from data files into a
// measuring point, record by record.
//
// A TFileStoring reads a whole file with LoadFile into tables it holds
// itself; ProcessRecord(k) then puts record k into the time signal of its
// measuring point, sized to the smallest power of two that holds the record
// and zero-padded; the padding keeps the sampling interval, so the point's
// SampleTime is the record's span times the padded length over its count.
// The format follows from the file name's extension:
//   ".dat"  text, four lines per record; the third is a comma-separated data
//           line of converter codes with gain and offset (parsed when played);
//   ".sgl"  text, four lines per record: sample count, time span,
//           semicolon-separated values, a closing line;
//   ".bin"  binary, little-endian: record count, then per record the sample
//           count (int32), the time span (float) and the samples (floats).
// Text numbers follow the host's DecimalSeparator() (vandrel/platform/SysUtils.h).
//
// A record holding fewer values than its count (a ".sgl" value line cut
// short or empty, a ".dat" line with fewer codes, a ".bin" file ending
// inside the record) plays its values followed by zeros up to its count,
// and sets InputError() for that record; a record played whole clears it.
//
// Failures are reported the way each format does: ".sgl" files through the
// message "The input file format is invalid!", ".bin" files and ".dat"
// records through InputError(), unplayable ".sgl"/".bin" records through the
// message "Invalid file parameter!". A record whose count exceeds
// MaxSamples() is refused with a message naming the record, its count and
// the limit, before anything is allocated for it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/Storing/RecordingWriter.h"
#include "vandrel/platform/Component.h"
#include "vandrel/platform/Link.h"
#include "vandrel/platform/List.h"
#include "vandrel/platform/MemberList.h"

namespace vandrel {

// Kept for the host; the readers never consult it.
enum TFileType { ftOne, ftTwo, ftThree };

// The common ancestor of the storing components.
class VANDREL_API TStorings : public TComponent {
  VANDREL_CLASS_INFO()

 public:
  explicit TStorings(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
};

class VANDREL_API TFileStoring : public TStorings {
  VANDREL_CLASS_INFO()

 public:
  // Records of a ".sgl" or ".bin" file are numbered 1 .. MaxBlockRecords.
  static constexpr int32_t MaxBlockRecords = 9999;
  // Records of a ".dat" file are numbered 1 .. MaxLineRecords.
  static constexpr int32_t MaxLineRecords = 2000;
  // Fields a ".dat" data line may hold (9 header fields and the codes).
  static constexpr int32_t MaxDataFields = 12000;
  // A ".sgl" count line at or above this ends the reading of the file.
  static constexpr int32_t SglCountLimit = 200000000;
  // The largest sample count a record may have to be played: the longest
  // signal a spectrum point holds (2^28 samples).
  static constexpr int32_t MaxPlayableCount = 268435456;

  // Create(AOwner): empty tables, FileType ftOne, Active true.
  explicit TFileStoring(TComponent* AOwner = nullptr);
  // Destroy: releases every record held in the tables.
  ~TFileStoring() override;

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  TFileType FileType() const { return FFileType; }
  void SetFileType(TFileType Value) { FFileType = Value; }
  // The number of the record played last (1 after a load).
  int32_t FileRecord() const { return FFileRecord; }
  // Stores the number only; it does not play that record.
  void SetFileRecord(int32_t Value) { FFileRecord = Value; }
  bool InputError() const { return FInputError; }
  void SetInputError(bool Value) { FInputError = Value; }
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  // The largest sample count a record may declare, so that a few bytes of
  // file claiming a huge record cannot make the reader allocate it; 0 (the
  // default) or less: no limit but the formats' own. A ".sgl" or ".bin"
  // record above it is refused when the file is loaded (its number is used
  // up, the records after it are read), a ".dat" record when it is played;
  // either way the message "Record K declares N samples, more than
  // MaxSamples (M)!" is shown and nothing is allocated for the record.
  int32_t MaxSamples() const { return FMaxSamples; }
  void SetMaxSamples(int32_t Value) { FMaxSamples = Value; }
  // How many records this reader refused for MaxSamples, at loads and
  // plays together, since it was made.
  int32_t RefusedRecords() const { return FRefusedRecords; }
  // The point that receives the records; not owned. The link is dropped
  // when the point is destroyed, and playing without a point does nothing.
  TMeasuringPoint* MPoint() const { return FMPoint; }
  void SetMPoint(TMeasuringPoint* Value);
  // Records found by the last load.
  int32_t RecordCount() const { return FRecordCount; }
  // The sample count and time span of the record played last, as the file
  // gives them; 0 before the first record and after one that could not be
  // put into the point. The point holds that record zero-padded to a power
  // of two, over a span grown in proportion. A record with fewer values
  // than its count plays zero-filled up to that count and sets InputError()
  // with a count > 0.
  int32_t PlayedCount() const { return FPlayedCount; }
  float PlayedSpan() const { return FPlayedSpan; }

  // Reads the file named FileName() with the reader its extension selects
  // (".dat", ".sgl", ".bin", compared case-sensitively). A missing file or
  // another extension does nothing. May raise EInOutError for a ".sgl" file
  // that exists but cannot be opened.
  void LoadFile();
  // Read a whole ".dat", ".sgl" or ".bin" file named FileName (FileName()
  // is not consulted) into the tables.
  void ImportFile1(const std::string& FileName);
  void ImportFile2(const std::string& FileName);
  void ImportFile3(const std::string& FileName);

  // Puts record Index into the measuring point and makes it FileRecord(),
  // when FileName() still names an existing file, this reader and its point
  // are active and the extension is one of the three.
  void ProcessRecord(int32_t Index);
  // Plays ".dat" record Index; sets InputError() to whether the record
  // failed or held fewer codes than its count.
  void ProcessRecord1(int32_t Index);
  // Plays ".sgl"/".bin" record Index; sets InputError() as ProcessRecord1
  // does. A record that cannot be played also shows "Invalid file parameter!".
  void ProcessRecord2(int32_t Index);

 private:
  // One ".sgl"/".bin" record: Block holds the count as a float, the time
  // span, then the samples read. Count keeps the count exactly (a float
  // does not above 2^24). A record with Stored < Count is short: it plays
  // its Stored samples and zeros up to Count. The zeros are not stored, so
  // the table holds no more than the file does.
  struct TRecordSlot {
    std::unique_ptr<float[]> Block;
    int64_t Capacity = 0;  // elements of Block
    int32_t Count = 0;
    int32_t Stored = 0;
    void Release() {
      Block.reset();
      Capacity = 0;
      Count = Stored = 0;
    }
    // A block of at least Elements elements for a record being read. A reload
    // writes over the block the slot holds when it is large enough, so that
    // reading a file again costs no fresh memory. The slot is empty until
    // the record is complete; BlockCapacity receives the block's size.
    std::unique_ptr<float[]> TakeBlock(int64_t Elements, int64_t& BlockCapacity);
  };

  // Sizes and times the measuring point for a record of Count samples over
  // SampleTime and clears its signal; answers the signal's samples, of which
  // the point now holds the returned Length. Raises when the record cannot
  // be played.
  float* StartRecord(int32_t Count, float SampleTime, int32_t& Length);
  // True, after showing the message and counting the refusal, when record
  // Record's Count exceeds MaxSamples().
  bool RefuseCount(int32_t Record, double Count);

  std::array<TRecordSlot, MaxBlockRecords + 1> FRecords;  // slot 0 unused
  std::array<std::string, MaxLineRecords + 1> FLines;     // entry 0 unused
  int32_t FFileRecord = 0;
  std::string FFileName;
  TFileType FFileType = ftOne;
  TLink<TMeasuringPoint> FMPoint{this};
  int32_t FRecordCount = 0;
  int32_t FPlayedCount = 0;
  float FPlayedSpan = 0;
  int32_t FMaxSamples = 0;
  int32_t FRefusedRecords = 0;
  bool FInputError = false;
  bool FActive = true;
};

// Drives several readers with one record number, so that channels recorded
// side by side advance together. The readers in the list are destroyed with
// it; a reader destroyed by someone else leaves the list. A stored form keeps
// the readers this list owns as its child objects and reads them back into
// the list; one owned elsewhere cannot be stored with it (EWriteError).
class VANDREL_API TFileStoringList : public TMemberList<TMemberHolder, TFileStoring, TFileStoring> {
  VANDREL_CLASS_INFO()

 public:
  explicit TFileStoringList(TComponent* AOwner = nullptr);
  // The list destroys every reader still in it (each once) with itself.
  // Add(Item) appends Item; the list destroys it with itself unless it is
  // removed first. Delete(Index) removes entry Index without destroying the
  // reader: an Index at or beyond Count() is ignored, a negative one raises
  // EListError. Value(Index) is the reader at Index (EListError outside
  // 0 .. Count() - 1); SetValue replaces it without destroying the former.

  // Creates a reader owned by this component, sets its MPoint and appends it.
  TFileStoring* AddStorage(TMeasuringPoint* MPoint);
  // ProcessRecord(Index) of every reader, in list order.
  void ProcessRecord(int32_t Index);
  // Sets MPoint of every reader in the list.
  void SetMPoint(TMeasuringPoint* MPoint);
};

}  // namespace vandrel

namespace vandrel::Storing {
// Puts TFileStoring on the palette page "DSP" (run when a host installs the package).
VANDREL_API void Register();
}  // namespace vandrel::Storing
