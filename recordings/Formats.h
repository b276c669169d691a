// The readers and writers of each format, behind TRecording::Open and
// TChannelWriter::Create.
#pragma once

#include <memory>
#include <string>

#include "vandrel/recordings/ChannelWriter.h"
#include "vandrel/recordings/Recording.h"

namespace vandrel::recordings::detail {

enum class TFormatKind { None, SoundFile, Uff58, Csv };

// The format File's extension (any letter case) selects.
TFormatKind KindOf(const std::string& File);

// Sound files (libsndfile). In a build without it, these raise EInOutError
// saying so.
std::unique_ptr<TRecording> OpenSoundFile(const std::string& File, const TOpenOptions& Options);
std::unique_ptr<TChannelWriter> CreateSoundFileWriter(const std::string& File,
                                                      const TWriteOptions& Options);
// Universal files, data set 58 and 58b.
std::unique_ptr<TRecording> OpenUff58(const std::string& File, const TOpenOptions& Options);
std::unique_ptr<TChannelWriter> CreateUff58Writer(const std::string& File,
                                                  const TWriteOptions& Options);
// CSV tables.
std::unique_ptr<TRecording> OpenCsv(const std::string& File, const TOpenOptions& Options);
std::unique_ptr<TChannelWriter> CreateCsvWriter(const std::string& File,
                                                const TWriteOptions& Options);

}  // namespace vandrel::recordings::detail
