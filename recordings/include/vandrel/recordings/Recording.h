// Recordings as engineers bring them: sound files (WAV, FLAC and the other
// formats of libsndfile), universal files with data sets 58 (ASCII and
// binary) and CSV tables. A recording holds channels; each channel holds
// records (blocks of samples) of one sample rate, which a host plays one by
// one into a measuring point, as the package's own readers do.
//
// Records are numbered from 1. A sound file or a CSV table is one stream
// per channel: with TOpenOptions::BlockLength > 0 its records are blocks of
// that many samples (the last one shorter), read from the file when asked
// for, so that a long file is never held whole; with 0 the whole channel is
// one record. A universal file holds one data set per channel, each one
// record.
//
// Every failure raises EInOutError (vandrel/platform/Exceptions.h) with a
// message that names the file, the channel, record or line, and what was
// wrong. A header that promises more than the file holds, or a record
// longer than TOpenOptions::MaxSamples, is refused before memory is taken
// for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vandrel::recordings {

// One channel of a recording, as its file describes it.
struct TChannel {
  // Unique within the recording: a CSV column's header (its unit split
  // off), the channel names a sound file written by Vandrel carries; a
  // universal file's data sets by their descriptions (ID line 1) when every
  // one has its own, else by response node and direction ("12+X", "3" for a
  // scalar, "12+X#2" for a repeat); else "ch1", "ch2", ...
  std::string Name;
  // What the samples are measured in, after the calibration (SetCalibration):
  // "FS" for an integer sound file's fraction of full scale, "" when the file
  // does not say.
  std::string Unit;
  // Samples per second (Hz), > 0 for every playable channel.
  double SampleRate = 0;
  // Samples of the whole channel (a complex value counts once).
  int64_t Length = 0;
  // Time of the first sample in seconds on the file's own axis: a universal
  // file's abscissa minimum, a CSV table's first time stamp in seconds (0
  // for date-time stamps, which Time gives), 0 for sound files.
  double Start = 0;
  // The recording's date and time as the file gives it, ISO 8601
  // ("2026-03-14T09:26:53"); empty when the file has none.
  std::string Time;
  // False for data that are not time samples (a spectrum, a frequency
  // response, complex values, an uneven abscissa): such a channel is shown
  // and can be read by ReadComplex/ReadAbscissa, but not played; Refusal
  // says why.
  bool Playable = true;
  std::string Refusal;
  bool Complex = false;
  // Facts shown by `vandrel info`, in the file's own terms: ("function",
  // "1 time response"), ("node", "12"), ("direction", "+X"), ("abscissa",
  // "even, 0 s + k * 1.953125e-05 s"), ("encoding", "24-bit integer") ...
  std::vector<std::pair<std::string, std::string>> Facts;
};

struct TOpenOptions {
  // Samples per record of a stream (sound file, CSV); 0: a record per channel.
  int64_t BlockLength = 0;
  // The longest record that may be read: a record or data set declaring more
  // is refused before memory is taken for it. 0: no limit.
  int64_t MaxSamples = int64_t{1} << 26;
  // The sample rate of a CSV table without a time column (Hz); 0 when the
  // table has one. Ignored by the other formats.
  double SampleRate = 0;
};

class TRecording {
 public:
  virtual ~TRecording();
  TRecording(const TRecording&) = delete;
  TRecording& operator=(const TRecording&) = delete;

  // Opens File with the reader its extension selects (see Handles); raises
  // EInOutError when it cannot be opened or read.
  static std::unique_ptr<TRecording> Open(const std::string& File,
                                          const TOpenOptions& Options = {});
  // True when File's extension (any letter case) is one of these readers':
  // ".wav", ".flac", ".ogg", ".aif", ".aiff", ".au", ".w64", ".rf64",
  // ".caf" (sound files), ".uff", ".unv", ".uf", ".58" (universal files),
  // ".csv" (tables).
  static bool Handles(const std::string& File);
  // The extensions Handles accepts, for messages: ".wav, .flac, ...".
  static std::string Extensions();

  const std::string& File() const { return FFile; }
  // The format as a user reads it: "WAV (Microsoft), 24-bit integer",
  // "UFF 58 binary, little-endian", "CSV, ';' separated, decimal comma".
  const std::string& Format() const { return FFormat; }
  int ChannelCount() const { return static_cast<int>(FChannels.size()); }
  // Channel K, 0 .. ChannelCount() - 1.
  const TChannel& Channel(int K) const { return FChannels.at(static_cast<size_t>(K)); }
  // The channel named Name, else the channel numbered Name (1-based); -1
  // when there is none.
  int FindChannel(const std::string& Name) const;

  // Records of channel K, and the length of its record R (1-based).
  int64_t RecordCount(int K) const;
  int64_t RecordLength(int K, int64_t R) const;

  // Multiplies every sample of channel K (all channels for K = -1) read from
  // now on by Factor, and names the result's Unit (kept when empty). Raises
  // EInOutError for a factor that is not finite or is 0.
  void SetCalibration(int K, double Factor, const std::string& Unit);

  // Reads record R of channel K, RecordLength(K, R) samples, calibrated,
  // into Out. Answers how many of them are not finite (NaN or infinite: a
  // sensor fault, which the caller must not analyse as data). Raises
  // EInOutError for a channel that is not playable, a record out of range,
  // or a file that cannot be read.
  int64_t Read(int K, int64_t R, float* Out);
  // Channel K's values at double precision, calibrated: real ones into Re
  // (Im cleared), complex ones into Re and Im; and the abscissa of each value
  // into Abscissa (even spacing computed). Whole channel; refused above
  // MaxSamples.
  void ReadValues(int K, std::vector<double>& Abscissa, std::vector<double>& Re,
                  std::vector<double>& Im);

 protected:
  TRecording(std::string File, const TOpenOptions& Options);

  // The format's own reading: samples First .. First + Count - 1 of channel
  // K into Out, uncalibrated.
  virtual void ReadSamples(int K, int64_t First, int64_t Count, float* Out) = 0;
  // Channel K's values at double precision, uncalibrated (see ReadValues);
  // the default reads the samples as floats over an even abscissa.
  virtual void ReadAllValues(int K, std::vector<double>& Abscissa, std::vector<double>& Re,
                             std::vector<double>& Im);

  // Raises EInOutError with "File: What".
  [[noreturn]] void Fail(const std::string& What) const;

  std::string FFile;
  std::string FFormat;
  std::vector<TChannel> FChannels;
  std::vector<double> FFactors;  // per channel
  TOpenOptions FOptions;
};

}  // namespace vandrel::recordings
