/*
 * Parses the output options and builds a recordings-library channel writer from them. The file's
 * extension decides whether --binary is allowed and which encoding is the default, and the stored
 * encoding name picks the sample encoding. After the samples are written, CloseChannelWriter
 * closes the writer and turns any count of clipped samples into a message and exProcessing.
 */
#include "RecordingOutput.h"

#include <cstdio>

#include "OptionValues.h"
#include "vandrel/recordings/Recording.h"

namespace vandrel::host {

namespace {

// The accepted spellings; the encoding is stored without its two leading dashes (e.g. "--int24"
// becomes "int24"), which is the name CreateChannelWriter matches.
const std::vector<std::string> kEncodings = {"--float32", "--float64", "--int16", "--int24",
                                             "--int32"};

}  // namespace

bool ParseOutputOption(TArgs& A, TOutputOptions& O) {
  if (A.Is("--encoding")) {
    // The index answered by ParseEnumOption selects the spelling, and substr(2) drops its dashes.
    O.Encoding =
        kEncodings[static_cast<size_t>(ParseEnumOption("encoding", A.Value(), kEncodings))].substr(
            2);
  } else if (A.Is("--binary")) {
    O.Binary = true;
  } else {
    return false;
  }
  return true;
}

bool ChannelOutput(const std::string& File) {
  return recordings::TRecording::Handles(File);
}

std::unique_ptr<recordings::TChannelWriter> CreateChannelWriter(const std::string& File,
                                                                const TOutputOptions& Options,
                                                                std::vector<std::string> Channels,
                                                                std::vector<std::string> Units,
                                                                double Rate) {
  recordings::TWriteOptions w;
  w.Channels = std::move(Channels);
  w.Units = std::move(Units);
  w.SampleRate = Rate;
  w.Binary = Options.Binary;
  // The text after the last dot, in lower case; a name without a dot gives npos, and npos + 1
  // wraps to 0, so the whole name is compared.
  const std::string ext = LowerCase(File.substr(File.find_last_of('.') + 1));
  const bool universal = ext == "uff" || ext == "unv" || ext == "uf" || ext == "58";
  if (Options.Binary && !universal)
    throw EUsageError("--binary is for universal files (.uff, .unv)");
  // An empty encoding means the format's default: float64 for universal files, float32 for every
  // other file.
  const std::string e =
      Options.Encoding.empty() ? (universal ? "float64" : "float32") : Options.Encoding;
  using recordings::TSampleEncoding;
  // A name matching none of the four falls to Float32; ParseOutputOption stores only the five
  // names.
  w.Encoding = e == "float64" ? TSampleEncoding::Float64
               : e == "int16" ? TSampleEncoding::Int16
               : e == "int24" ? TSampleEncoding::Int24
               : e == "int32" ? TSampleEncoding::Int32
                              : TSampleEncoding::Float32;
  return recordings::TChannelWriter::Create(File, w);
}

int CloseChannelWriter(recordings::TChannelWriter& Writer, const std::string& Command) {
  Writer.Close();
  // A nonzero clipped count after Close is reported once per file, and the command's code becomes
  // exProcessing.
  if (Writer.Clipped() == 0) return exSuccess;
  std::fprintf(stderr,
               "vandrel %s: %s: %lld samples lay beyond full scale (+-1) and were clipped; "
               "write --encoding float32, or scale the signal into +-1\n",
               Command.c_str(), Writer.File().c_str(), static_cast<long long>(Writer.Clipped()));
  return exProcessing;
}

}  // namespace vandrel::host
