// Reading and writing sound files.
#include "Formats.h"
#include "vandrel/platform/Exceptions.h"

namespace vandrel::recordings::detail {

std::unique_ptr<TRecording> OpenSoundFile(const std::string& File, const TOpenOptions&) {
  throw EInOutError(File + ": sound files are not read yet");
}

std::unique_ptr<TChannelWriter> CreateSoundFileWriter(const std::string& File,
                                                      const TWriteOptions&) {
  throw EInOutError(File + ": sound files are not written yet");
}

}  // namespace vandrel::recordings::detail
