// Writing recordings of one or more channels of one sample rate: sound files
// (WAV, FLAC and the other formats of libsndfile), universal files with data
// sets 58 (ASCII or binary) and CSV tables, chosen by the file name's
// extension. Samples are appended frame by frame (every channel together)
// and the file is saved by Close(): until then it is written to a
// temporary file beside the target, so that a failure or an abandoned
// writer never leaves a half-written recording (and leaves a file that was
// there before untouched). Every failure raises EInOutError naming the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vandrel::recordings {

enum class TSampleEncoding {
  Float32,  // sound files: IEEE float; universal files: single precision
  Float64,  // universal files: double precision; sound files: IEEE double
  Int16,    // sound files: integers scaled from +-1 full scale
  Int24,
  Int32,
};

struct TWriteOptions {
  // One name per channel (unique, not empty); its count is the channel count.
  std::vector<std::string> Channels;
  // The unit of every channel's samples ("mm/s", "g", "FS" for a fraction of
  // full scale); one for all channels or one per channel.
  std::vector<std::string> Units;
  double SampleRate = 0;  // Hz, > 0
  TSampleEncoding Encoding = TSampleEncoding::Float32;
  // Universal files: binary data (58b) instead of text.
  bool Binary = false;
  // The recording's date and time, ISO 8601 ("2026-03-14T09:26:53"); empty:
  // none written.
  std::string Time;
  // CSV: the field separator and the decimal separator (',' with ';').
  char Separator = ',';
  char Decimal = '.';
};

class TChannelWriter {
 public:
  virtual ~TChannelWriter();
  TChannelWriter(const TChannelWriter&) = delete;
  TChannelWriter& operator=(const TChannelWriter&) = delete;

  // A writer for File by its extension (as TRecording::Handles); raises
  // EInOutError for another extension, for options the format cannot hold
  // (an integer encoding for a universal file, say), and when the temporary
  // file cannot be created.
  static std::unique_ptr<TChannelWriter> Create(const std::string& File,
                                                const TWriteOptions& Options);

  const std::string& File() const { return FFile; }
  int ChannelCount() const { return static_cast<int>(FOptions.Channels.size()); }
  int64_t Frames() const { return FFrames; }
  // Samples written so far that an integer encoding clipped to full scale
  // (every channel counted); 0 for the encodings that clip nothing.
  int64_t Clipped() const { return FClipped; }

  // Appends Frames samples of every channel: Channels[k] points at channel
  // k's samples. Integer encodings clip to full scale and count the samples
  // clipped (Clipped).
  void Write(const float* const* Channels, int64_t Frames);
  // One channel's samples (ChannelCount() must be 1).
  void Write(const float* Samples, int64_t Frames) { Write(&Samples, Frames); }

  // Completes the file and saves it as File(); a second call does nothing.
  void Close();

 protected:
  // Checks the options every format shares and creates TempFile(), empty,
  // for the format to write; the base class removes it unless Close() saved
  // it, also when the format's construction fails.
  TChannelWriter(std::string File, const TWriteOptions& Options);
  virtual void Append(const float* const* Channels, int64_t Frames) = 0;
  // Writes what is held back, completes the temporary file TempFile() and
  // closes it; the base class then renames it to File().
  virtual void Finish() = 0;
  // Gives up: closes the temporary file, which the base class removes.
  virtual void Abandon() = 0;
  const std::string& TempFile() const { return FTempFile; }
  [[noreturn]] void Fail(const std::string& What) const;

  std::string FFile;
  std::string FTempFile;
  TWriteOptions FOptions;
  int64_t FFrames = 0;
  int64_t FClipped = 0;
  bool FClosed = false;
};

}  // namespace vandrel::recordings
