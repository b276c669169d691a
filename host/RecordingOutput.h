// Writing recordings of the recordings library's formats (sound files,
// universal files, CSV tables) for the commands that write recordings; the
// package's own ".sgl" and ".bin" go through its TRecordingWriter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "vandrel/recordings/ChannelWriter.h"

namespace vandrel::host {

struct TOutputOptions {
  // "float32", "float64", "int16", "int24", "int32"; empty: the format's
  // default (float32; universal files float64, which holds every float).
  std::string Encoding;
  // Universal files: binary data sets (58b).
  bool Binary = false;
};

// Takes the current argument of A when it is --encoding or --binary and
// answers true; false for any other.
bool ParseOutputOption(TArgs& A, TOutputOptions& O);

// True when File names a format of the recordings library.
bool ChannelOutput(const std::string& File);

// A writer for File with Options, the channels' names and units, at Rate Hz.
std::unique_ptr<recordings::TChannelWriter> CreateChannelWriter(const std::string& File,
                                                                const TOutputOptions& Options,
                                                                std::vector<std::string> Channels,
                                                                std::vector<std::string> Units,
                                                                double Rate);

// Closes Writer (saving its file) and answers the command's exit code for
// it: exProcessing, after saying so on standard error, when an integer
// encoding clipped samples beyond full scale, else exSuccess.
int CloseChannelWriter(recordings::TChannelWriter& Writer, const std::string& Command);

#define VANDREL_OUTPUT_HELP                                                              \
  "  --encoding NAME     samples of a sound file or universal file written: float32\n"   \
  "                      (default), int24, int16, int32 (scaled from +-1 full scale),\n" \
  "                      float64; a universal file is written as float64 unless given\n" \
  "  --binary            write a universal file's data binary (58b), not as text\n"
}  // namespace vandrel::host
