// Playing a recording record by record into a time point, each record with
// its own sample count and time span, as a command that filters or copies
// records needs: the file reader plays a record zero-padded to a power of
// two, which would add samples and change the sampling rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vandrel/MeasuringPoint.h"
#include "vandrel/Storing.h"
#include "vandrel/platform/Dialogs.h"

namespace vandrel::host {

class TRecordingInput {
 public:
  // Loads File (.sgl, .bin or .dat). Messages of the reader go to standard
  // error prefixed with "vandrel <Command>: ". Raises EUsageError for
  // another extension and EInOutError for a file that is missing, damaged
  // (a record could not be read) or holds no record.
  TRecordingInput(const std::string& File, const std::string& Command);
  TRecordingInput(const TRecordingInput&) = delete;
  TRecordingInput& operator=(const TRecordingInput&) = delete;
  ~TRecordingInput();

  int32_t RecordCount() const { return FReader.RecordCount(); }
  // Plays record K (1 .. RecordCount()) into Point(); false when the reader
  // refused the record (its message is on standard error).
  bool Play(int32_t K);
  TTimePoint& Point() { return FPoint; }

 private:
  // The sample counts the records announce, in record order.
  void ScanSgl(const std::string& File);
  void ScanBin(const std::string& File);
  void ScanDat(const std::string& File);

  std::string FCommand;
  TMessageDlgHandler FPrevious;
  int FMessages = 0;
  TTimePoint FPoint;
  TFileStoring FReader;
  std::vector<int32_t> FCounts;
  std::vector<float> FScratch;
};

}  // namespace vandrel::host
