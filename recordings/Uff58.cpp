// Reading and writing universal files.
#include "Formats.h"
#include "vandrel/platform/Exceptions.h"

namespace vandrel::recordings::detail {

// Every call throws EInOutError naming the file, so no recording is returned from here; the open
// options are not looked at.
std::unique_ptr<TRecording> OpenUff58(const std::string& File, const TOpenOptions&) {
  throw EInOutError(File + ": universal files are not read yet");
}

// Likewise throws EInOutError for every file, so no writer is ever created here.
std::unique_ptr<TChannelWriter> CreateUff58Writer(const std::string& File, const TWriteOptions&) {
  throw EInOutError(File + ": universal files are not written yet");
}

}  // namespace vandrel::recordings::detail
