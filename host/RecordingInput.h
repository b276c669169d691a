// Opening recordings for the commands: the checks every command makes on an
// input file, the format chosen by the extension whatever its letter case,
// and playing a record at its own length into a time point for the commands
// that filter or grade records (the reader plays a record zero-padded to a
// power of two, which would add zeros to every statistic).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vandrel/MeasuringPoint.h"
#include "vandrel/Storing.h"
#include "vandrel/platform/Dialogs.h"

namespace vandrel::host {

// Raises EInOutError ("cannot open FILE: ...") unless File names a regular
// file, links followed: one that is missing, a directory, or anything else
// (a FIFO, a device such as /dev/zero), which a reader could wait on or read
// without end. Every file the host reads by name passes here first.
void CheckInputFile(const std::string& File);

// ".sgl", ".bin" or ".dat" for File's extension in any letter case; raises
// EUsageError for another extension. Looks at the name alone.
std::string RecordingExtension(const std::string& File);

// RecordingExtension of a file that passed CheckInputFile: a missing file
// is reported as such, whatever its name.
std::string RecordingFormat(const std::string& File);

// Loads File into Reader with the format's own reader (the extension's
// letter case does not matter), and plays record K into Reader's point.
// Play answers false when the reader refused or reported the record.
void LoadRecording(TFileStoring& Reader, const std::string& File, const std::string& Format);
void PlayRecording(TFileStoring& Reader, const std::string& Format, int32_t K);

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

 private:
  std::string FCommand;
  TMessageDlgHandler FPrevious;
  int FCount = 0;
};

class TRecordingInput {
 public:
  // Loads File (.sgl, .bin or .dat). Raises EUsageError for another
  // extension and EInOutError for a file that is missing, damaged (a record
  // could not be read whole) or holds no record.
  TRecordingInput(const std::string& File, const std::string& Command);
  TRecordingInput(const TRecordingInput&) = delete;
  TRecordingInput& operator=(const TRecordingInput&) = delete;

  int32_t RecordCount() const { return FReader.RecordCount(); }
  // Plays record K (1 .. RecordCount()) into Point() with the record's own
  // sample count and time span; false when the reader refused the record
  // (its message is on standard error).
  bool Play(int32_t K);
  TTimePoint& Point() { return FPoint; }

 private:
  std::string FFormat;
  TMessageWatch FMessages;
  TTimePoint FPoint;
  TFileStoring FReader;
  std::vector<float> FScratch;
};

}  // namespace vandrel::host
