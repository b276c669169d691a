// Reading and writing CSV tables.
#include "Formats.h"
#include "vandrel/platform/Exceptions.h"

namespace vandrel::recordings::detail {

std::unique_ptr<TRecording> OpenCsv(const std::string& File, const TOpenOptions&) {
  throw EInOutError(File + ": CSV tables are not read yet");
}

std::unique_ptr<TChannelWriter> CreateCsvWriter(const std::string& File, const TWriteOptions&) {
  throw EInOutError(File + ": CSV tables are not written yet");
}

}  // namespace vandrel::recordings::detail
