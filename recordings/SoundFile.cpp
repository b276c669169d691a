// Reading and writing sound files through libsndfile.
//
// Integer samples are read through libsndfile's normalised float conversion,
// so that they come out as fractions of full scale (16-bit -32768 is -1,
// 32767 is 32767/32768); float files' samples come out as stored. Writing
// integers converts here rather than in libsndfile, with the same scale, so
// that a value on the integer grid survives a round trip exactly and every
// clipped sample is counted.
//
// Channel names and units travel in the file's comment as
//   vandrel channels=x,y,tacho; units=g,g,V; time=2026-03-14T09:26:53
// each item percent-encoded (every byte outside printable ASCII and the
// characters % , ; = are written %XX), so that any name survives. A comment
// in another form is ignored.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "CivilTime.h"
#include "Formats.h"
#include "vandrel/platform/Exceptions.h"

#if defined(VANDREL_HAVE_SNDFILE) && VANDREL_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace vandrel::recordings::detail {

#if defined(VANDREL_HAVE_SNDFILE) && VANDREL_HAVE_SNDFILE

namespace {

constexpr const char* kCommentTag = "vandrel channels=";

// Samples held at a time by a read or write that does not go through the
// record cache, over all channels.
constexpr int64_t kChunkSamples = 65536;

// A compressed encoding (FLAC, Vorbis, ADPCM, ...) may hold far more frames
// than bytes, but not without bound: its header's frame count is believed
// up to this many frames per byte of the file. (FLAC's most compact frame,
// a constant block of 65535 frames, takes about a dozen bytes.)
constexpr int64_t kMaxFramesPerByte = 8192;

bool IsFloatEncoding(int Subtype) {
  return Subtype == SF_FORMAT_FLOAT || Subtype == SF_FORMAT_DOUBLE;
}

// Bytes per sample of the encodings that store every sample in a fixed
// number of bytes; 0 for the compressed ones.
int BytesPerSample(int Format) {
  const int major = Format & SF_FORMAT_TYPEMASK;
  if (major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG) return 0;
  switch (Format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return 1;
    case SF_FORMAT_PCM_16:
      return 2;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

std::string EncodingName(int Format) {
  const int subtype = Format & SF_FORMAT_SUBMASK;
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
      return "8-bit integer";
    case SF_FORMAT_PCM_U8:
      return "8-bit unsigned integer";
    case SF_FORMAT_PCM_16:
      return "16-bit integer";
    case SF_FORMAT_PCM_24:
      return "24-bit integer";
    case SF_FORMAT_PCM_32:
      return "32-bit integer";
    case SF_FORMAT_FLOAT:
      return "32-bit float";
    case SF_FORMAT_DOUBLE:
      return "64-bit float";
    default:
      break;
  }
  SF_FORMAT_INFO info{};
  info.format = subtype;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr)
    return info.name;
  return "encoding " + std::to_string(subtype);
}

std::string MajorName(int Format) {
  SF_FORMAT_INFO info{};
  info.format = Format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr)
    return info.name;
  return "sound file";
}

std::string Escape(const std::string& Text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : Text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7E || c == '%' || c == ',' || c == ';' || c == '=') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// Splits a comma-separated list of escaped items; false for a bad escape.
bool SplitList(const std::string& Text, std::vector<std::string>& Items) {
  Items.assign(1, std::string());
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == ',') {
      Items.emplace_back();
    } else if (c == '%') {
      if (i + 2 >= Text.size()) return false;
      const int hi = HexDigit(Text[i + 1]), lo = HexDigit(Text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      Items.back() += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      Items.back() += c;
    }
  }
  return true;
}

std::string JoinList(const std::vector<std::string>& Items) {
  std::string text;
  for (size_t i = 0; i < Items.size(); ++i) text += (i ? "," : "") + Escape(Items[i]);
  return text;
}

// What a comment written by this library says; empty lists when the comment
// is another one's or does not fit the channel count.
struct TComment {
  std::vector<std::string> Names, Units;
  std::string Time;
};

TComment ParseComment(const char* Text, size_t Channels) {
  TComment comment;
  if (Text == nullptr) return comment;
  const std::string text = Text;
  if (text.compare(0, std::char_traits<char>::length(kCommentTag), kCommentTag) != 0)
    return comment;
  std::vector<std::string> names, units;
  std::string time;
  size_t start = std::string("vandrel ").size();
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    if (!part.empty() && part[0] == ' ') part.erase(0, 1);
    const size_t eq = part.find('=');
    if (eq == std::string::npos) return {};
    const std::string key = part.substr(0, eq), value = part.substr(eq + 1);
    std::vector<std::string> items;
    if (!SplitList(value, items)) return {};
    if (key == "channels") {
      names = items;
    } else if (key == "units") {
      units = items;
    } else if (key == "time") {
      if (items.size() != 1) return {};
      time = items[0];
    }  // keys of later versions are skipped
    start = end + 1;
  }
  std::set<std::string> unique(names.begin(), names.end());
  if (names.size() != Channels || unique.size() != Channels || unique.count("") != 0) return {};
  if (!units.empty() && units.size() != Channels) return {};
  comment.Names = std::move(names);
  comment.Units = std::move(units);
  comment.Time = std::move(time);
  return comment;
}

// A broadcast-wave origination date ("2026-03-14", any separators) and time
// ("09:26:53") as ISO 8601; empty when they are not a date and a time.
std::string BroadcastTime(const SF_BROADCAST_INFO& Info) {
  const std::string_view d(Info.origination_date, sizeof Info.origination_date);
  const std::string_view c(Info.origination_time, sizeof Info.origination_time);
  TCivilTime t;
  t.HasClock = true;
  if (!ReadDigits(d, 0, 4, t.Year) || !ReadDigits(d, 5, 2, t.Month) ||
      !ReadDigits(d, 8, 2, t.Day) || !ReadDigits(c, 0, 2, t.Hour) ||
      !ReadDigits(c, 3, 2, t.Minute) || !ReadDigits(c, 6, 2, t.Second) ||
      !ValidDate(t.Year, t.Month, t.Day) || t.Hour > 23 || t.Minute > 59 || t.Second > 60)
    return "";
  return IsoText(t);
}

// libsndfile fits a data chunk that claims more than the file holds to the
// file, and says so in its log ("data : 1000000 (should be 16)"): such a
// file is truncated or its header is wrong. Answers the claimed and the
// actual sizes, or false when the log reports no such chunk.
bool ShortDataChunk(SNDFILE* Handle, int64_t& Claimed, int64_t& Actual) {
  std::vector<char> log(16384);
  sf_command(Handle, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  log.back() = '\0';
  const std::string text = log.data();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(" : ");
    if (colon == std::string::npos) continue;
    std::string label = line.substr(0, colon);
    label.erase(0, label.find_first_not_of(' '));
    if (label != "data" && label != "SSND" && label != "BODY" && label != "Data Size") continue;
    long long claimed = 0, actual = 0;
    if (std::sscanf(line.c_str() + colon + 3, "%lld (should be %lld)", &claimed, &actual) != 2)
      continue;
    // 0 and 0xFFFFFFFF stand for "unknown" in the headers of recorders that
    // stream: the samples are what the file holds.
    if (claimed > actual && claimed != 0xFFFFFFFFLL) {
      Claimed = claimed;
      Actual = actual;
      return true;
    }
  }
  return false;
}

std::string FramesText(int64_t Frames) {
  return std::to_string(Frames) + (Frames == 1 ? " frame" : " frames");
}

std::string SecondsText(double Seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g s", Seconds);
  return text;
}

struct TCloseSoundFile {
  void operator()(SNDFILE* Handle) const { sf_close(Handle); }
};
// Closed by every way out, a constructor's failure included.
using TSoundHandle = std::unique_ptr<SNDFILE, TCloseSoundFile>;

class TSoundFile final : public TRecording {
 public:
  TSoundFile(const std::string& File, const TOpenOptions& Options) : TRecording(File, Options) {
    std::error_code ec;
    const auto status = std::filesystem::status(File, ec);
    if (ec || !std::filesystem::exists(status))
      Fail("cannot be opened: " + (ec ? ec.message() : std::string("no such file")));
    if (!std::filesystem::is_regular_file(status)) Fail("cannot be opened: not a file");
    const auto size = std::filesystem::file_size(File, ec);
    if (ec) Fail("cannot be opened: " + ec.message());
    if (size == 0) Fail("the file is empty, not a sound file");
    FFileSize = static_cast<int64_t>(size);

    FHandle.reset(sf_open(File.c_str(), SFM_READ, &FInfo));
    if (FHandle == nullptr)
      Fail(std::string("not a sound file that can be read (") + sf_strerror(nullptr) + ")");
    const int subtype = FInfo.format & SF_FORMAT_SUBMASK;
    if (FInfo.channels < 1) Fail("the file declares no channels");
    if (FInfo.samplerate <= 0)
      Fail("the file declares a sample rate of " + std::to_string(FInfo.samplerate) + " Hz");
    if (FInfo.frames < 0 || FInfo.frames == SF_COUNT_MAX)
      Fail("the file does not say how many samples it holds");
    // A header may promise more than the file holds: no length is believed
    // beyond what its bytes can carry.
    int64_t claimed = 0, actual = 0;
    if (ShortDataChunk(FHandle.get(), claimed, actual))
      Fail("the header declares " + std::to_string(claimed) + " bytes of samples, the file holds " +
           std::to_string(actual) + ": it is truncated or its header is wrong");
    const int64_t channels = FInfo.channels;
    const int bytes = BytesPerSample(FInfo.format);
    const int64_t limit =
        bytes > 0 ? FFileSize / (bytes * channels) : FFileSize * kMaxFramesPerByte;
    if (FInfo.frames > limit)
      Fail("the header declares " + FramesText(FInfo.frames) + " of " +
           std::to_string(FInfo.channels) + " channels, more than the file's " +
           std::to_string(FFileSize) + " bytes can hold");

    sf_command(FHandle.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    sf_command(FHandle.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_FALSE);

    const std::string encoding = EncodingName(FInfo.format);
    FFormat = MajorName(FInfo.format) + ", " + encoding + ", " + std::to_string(FInfo.channels) +
              (FInfo.channels == 1 ? " channel" : " channels");
    const TComment comment =
        ParseComment(sf_get_string(FHandle.get(), SF_STR_COMMENT), static_cast<size_t>(channels));
    std::string time = comment.Time;
    SF_BROADCAST_INFO bext{};
    if (sf_command(FHandle.get(), SFC_GET_BROADCAST_INFO, &bext, sizeof bext) == SF_TRUE) {
      const std::string t = BroadcastTime(bext);
      if (!t.empty()) time = t;
    }
    const std::string defaultUnit = IsFloatEncoding(subtype) ? "" : "FS";
    FChannels.resize(static_cast<size_t>(channels));
    for (size_t k = 0; k < FChannels.size(); ++k) {
      TChannel& c = FChannels[k];
      c.Name = comment.Names.empty() ? "ch" + std::to_string(k + 1) : comment.Names[k];
      c.Unit = comment.Units.empty() || comment.Units[k].empty() ? defaultUnit : comment.Units[k];
      c.SampleRate = FInfo.samplerate;
      c.Length = FInfo.frames;
      c.Time = time;
      c.Facts = {{"encoding", encoding},
                 {"frames", std::to_string(FInfo.frames)},
                 {"duration", SecondsText(static_cast<double>(FInfo.frames) / FInfo.samplerate)}};
    }
  }

 protected:
  void ReadSamples(int K, int64_t First, int64_t Count, float* Out) override {
    const int64_t block = FOptions.BlockLength;
    const int64_t record = block > 0 ? First / block + 1 : 1;
    // A file of several channels is read a record of all of them at a time;
    // one of a single channel straight into Out.
    if (block > 0 && First % block == 0 && Count <= block && FInfo.channels > 1) {
      LoadBlock(K, First / block, std::min(block, FInfo.frames - First));
      std::copy_n(FBlock.data() + K * FBlockFrames, Count, Out);
      return;
    }
    // Any other span (a whole channel) a chunk at a time, without the other
    // channels' samples of the whole span.
    // A single channel's samples go to Out as the file holds them, in one
    // read; several channels' through a chunk that is taken apart.
    for (int64_t done = 0; done < Count;) {
      const int64_t n = FInfo.channels == 1 ? Count - done : std::min(ChunkFrames(), Count - done);
      ReadChunk(K, First + done, n, record, Out + done, 1, K, 0);
      done += n;
    }
  }

 private:
  // Frames read from the file at a time: small enough to stay in the
  // processor's cache between the file's copy and the deinterleaving.
  int64_t ChunkFrames() const { return std::max<int64_t>(1, kChunkSamples / FInfo.channels); }

  // Frames First .. First + Count - 1 (Count <= ChunkFrames()) of channels
  // From .. From + Channels - 1 into Out, channel by channel (Stride samples
  // apart); Record and K name the record and channel in a message.
  void ReadChunk(int K, int64_t First, int64_t Count, int64_t Record, float* Out, int Channels,
                 int From, int64_t Stride) {
    // Named only when something fails: chunks are read many times a second.
    const auto where = [&] {
      return "channel \"" + FChannels[static_cast<size_t>(K)].Name + "\", record " +
             std::to_string(Record);
    };
    if (FPosition != First) {
      FPosition = -1;
      if (sf_seek(FHandle.get(), First, SEEK_SET) != First)
        Fail(where() + ": cannot move to frame " + std::to_string(First) + " (" +
             sf_strerror(FHandle.get()) + ")");
      FPosition = First;
    }
    const int64_t channels = FInfo.channels;
    float* target = Out;
    if (channels > 1) {
      FScratch.resize(static_cast<size_t>(ChunkFrames() * channels));
      target = FScratch.data();
    }
    const sf_count_t got = sf_readf_float(FHandle.get(), target, Count);
    FPosition = got >= 0 ? First + got : -1;
    if (got != Count) {
      FPosition = -1;
      const int error = sf_error(FHandle.get());
      Fail(where() + ": the file ends after frame " +
           std::to_string(First + std::max<int64_t>(got, 0)) + " of " +
           std::to_string(FInfo.frames) +
           (error ? std::string(" (") + sf_strerror(FHandle.get()) + ")"
                  : std::string(": it is truncated")));
    }
    if (channels == 1) return;
    for (int c = 0; c < Channels; ++c) {
      const float* from = FScratch.data() + From + c;
      float* to = Out + c * Stride;
      switch (channels) {
        case 2:
          Gather<2>(from, Count, to);
          break;
        case 3:
          Gather<3>(from, Count, to);
          break;
        case 4:
          Gather<4>(from, Count, to);
          break;
        default:
          for (int64_t i = 0; i < Count; ++i) to[i] = from[i * channels];
      }
    }
  }

  // Every Step-th sample of From into To: a stride the compiler knows.
  template <int Step>
  static void Gather(const float* From, int64_t Count, float* To) {
    for (int64_t i = 0; i < Count; ++i) To[i] = From[i * Step];
  }

  // Reads record Index + 1 (Frames frames of every channel) into FBlock,
  // channel after channel, unless it is there already.
  void LoadBlock(int K, int64_t Index, int64_t Frames) {
    if (Index == FBlockIndex) return;
    FBlockIndex = -1;
    const int channels = FInfo.channels;
    FBlockFrames = Frames;
    FBlock.resize(static_cast<size_t>(Frames * channels));
    const int64_t first = Index * FOptions.BlockLength;
    for (int64_t done = 0; done < Frames;) {
      const int64_t n = std::min(ChunkFrames(), Frames - done);
      ReadChunk(K, first + done, n, Index + 1, FBlock.data() + done, channels, 0, Frames);
      done += n;
    }
    FBlockIndex = Index;
  }

  TSoundHandle FHandle;
  SF_INFO FInfo{};
  int64_t FFileSize = 0;
  int64_t FPosition = 0;
  std::vector<float> FBlock;  // one record of every channel, channel after channel
  int64_t FBlockFrames = 0;
  int64_t FBlockIndex = -1;
  std::vector<float> FScratch;  // a chunk as read, interleaved
};

struct TMajor {
  const char* Extension;
  int Format;
};

constexpr TMajor kMajors[] = {
    {".wav", SF_FORMAT_WAV},   {".flac", SF_FORMAT_FLAC}, {".aif", SF_FORMAT_AIFF},
    {".aiff", SF_FORMAT_AIFF}, {".au", SF_FORMAT_AU},     {".w64", SF_FORMAT_W64},
    {".rf64", SF_FORMAT_RF64}, {".caf", SF_FORMAT_CAF},
};

std::string LowerExtension(const std::string& File) {
  std::string ext = std::filesystem::path(File).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

const char* EncodingText(TSampleEncoding Encoding) {
  switch (Encoding) {
    case TSampleEncoding::Float32:
      return "32-bit float";
    case TSampleEncoding::Float64:
      return "64-bit float";
    case TSampleEncoding::Int16:
      return "16-bit integer";
    case TSampleEncoding::Int24:
      return "24-bit integer";
    case TSampleEncoding::Int32:
      return "32-bit integer";
  }
  return "unknown";
}

int Subtype(TSampleEncoding Encoding) {
  switch (Encoding) {
    case TSampleEncoding::Float32:
      return SF_FORMAT_FLOAT;
    case TSampleEncoding::Float64:
      return SF_FORMAT_DOUBLE;
    case TSampleEncoding::Int16:
      return SF_FORMAT_PCM_16;
    case TSampleEncoding::Int24:
      return SF_FORMAT_PCM_24;
    case TSampleEncoding::Int32:
      return SF_FORMAT_PCM_32;
  }
  return 0;
}

int IntegerBits(TSampleEncoding Encoding) {
  switch (Encoding) {
    case TSampleEncoding::Int16:
      return 16;
    case TSampleEncoding::Int24:
      return 24;
    case TSampleEncoding::Int32:
      return 32;
    default:
      return 0;
  }
}

// "2026-03-14T09:26:53" (or with a space for the T) into a broadcast-wave
// date and time; false for another text or a date without a clock.
bool SplitTime(const std::string& Time, char (&Date)[10], char (&Clock)[8]) {
  TCivilTime t;
  if (!ParseIsoTime(Time, t) || !t.HasClock) return false;
  std::copy(Time.begin(), Time.begin() + 10, Date);
  std::copy(Time.begin() + 11, Time.begin() + 19, Clock);
  return true;
}

class TSoundFileWriter final : public TChannelWriter {
 public:
  TSoundFileWriter(const std::string& File, const TWriteOptions& Options)
      : TChannelWriter(File, Options) {
    const std::string ext = LowerExtension(File);
    int major = 0;
    for (const TMajor& m : kMajors)
      if (ext == m.Extension) major = m.Format;
    if (ext == ".ogg")
      Fail("Ogg Vorbis is a lossy encoding, which alters the samples: write .wav or .flac");
    if (major == 0) Fail("not a sound file this program writes (.wav, .flac, .aiff, ...)");
    FBits = IntegerBits(FOptions.Encoding);
    const int channels = ChannelCount();
    if (channels > 1024) Fail("a sound file holds at most 1024 channels");
    const double rate = FOptions.SampleRate;
    if (rate != std::floor(rate) || rate > std::numeric_limits<int>::max())
      Fail("a sound file holds a whole number of Hz up to 2147483647, not " + std::to_string(rate) +
           " Hz");
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = channels;
    info.format = major | Subtype(FOptions.Encoding);
    if (!sf_format_check(&info))
      Fail(MajorName(major) + " holds no " + EncodingText(FOptions.Encoding) + " samples");
    char date[10] = {}, clock[8] = {};
    if (!FOptions.Time.empty() && !SplitTime(FOptions.Time, date, clock))
      Fail("the recording's time must read like 2026-03-14T09:26:53, not \"" + FOptions.Time +
           "\"");

    FHandle = sf_open(TempFile().c_str(), SFM_WRITE, &info);
    if (FHandle == nullptr)
      Fail("cannot create \"" + TempFile() + "\" (" + sf_strerror(nullptr) + ")");
    try {
      Describe(major, date, clock);
    } catch (...) {
      // This writer's destructor does not run when its construction fails:
      // the file is closed here, and the base class removes it.
      Abandon();
      throw;
    }
  }

  ~TSoundFileWriter() override {
    if (FHandle != nullptr) sf_close(FHandle);
    FHandle = nullptr;
  }

 protected:
  void Append(const float* const* Channels, int64_t Frames) override {
    const int channels = ChannelCount();
    const int64_t chunk = std::max<int64_t>(1, kChunkSamples / channels);
    for (int64_t done = 0; done < Frames;) {
      const int64_t n = std::min(chunk, Frames - done);
      const size_t samples = static_cast<size_t>(n * channels);
      sf_count_t written = 0;
      if (FBits == 0) {
        FFloats.resize(samples);
        for (int k = 0; k < channels; ++k)
          for (int64_t i = 0; i < n; ++i) FFloats[i * channels + k] = Channels[k][done + i];
        written = sf_writef_float(FHandle, FFloats.data(), n);
      } else if (FBits == 16) {
        FShorts.resize(samples);
        for (int k = 0; k < channels; ++k)
          for (int64_t i = 0; i < n; ++i)
            FShorts[i * channels + k] =
                static_cast<short>(Quantise(Channels[k][done + i], k, done + i));
        written = sf_writef_short(FHandle, FShorts.data(), n);
      } else {
        // libsndfile keeps the top 24 bits of a 32-bit value for 24-bit files.
        const int shift = 32 - FBits;
        FInts.resize(samples);
        for (int k = 0; k < channels; ++k)
          for (int64_t i = 0; i < n; ++i)
            FInts[i * channels + k] = static_cast<int>(
                static_cast<uint32_t>(Quantise(Channels[k][done + i], k, done + i)) << shift);
        written = sf_writef_int(FHandle, FInts.data(), n);
      }
      if (written != n)
        Fail(std::string("cannot write the samples (") + sf_strerror(FHandle) + ")");
      done += n;
    }
  }

  void Finish() override {
    SNDFILE* handle = FHandle;
    FHandle = nullptr;
    const int error = sf_close(handle);
    if (error != 0) Fail(std::string("cannot complete the file (") + sf_error_number(error) + ")");
  }

  void Abandon() override {
    if (FHandle != nullptr) sf_close(FHandle);
    FHandle = nullptr;
  }

 private:
  // Stores the channels' names and units and the recording's time, before
  // the first sample.
  void Describe(int Major, const char (&Date)[10], const char (&Clock)[8]) {
    const int channels = ChannelCount();
    // Names and units go into the comment unless they are what a reader
    // assumes without one.
    bool plain = FOptions.Time.empty();
    const std::string defaultUnit = FBits > 0 ? "FS" : "";
    for (int k = 0; k < channels; ++k) {
      const size_t i = static_cast<size_t>(k);
      if (FOptions.Channels[i] != "ch" + std::to_string(k + 1) ||
          !(FOptions.Units[i].empty() || FOptions.Units[i] == defaultUnit))
        plain = false;
    }
    if (!plain) {
      std::string comment =
          kCommentTag + JoinList(FOptions.Channels) + "; units=" + JoinList(FOptions.Units);
      if (!FOptions.Time.empty()) comment += "; time=" + Escape(FOptions.Time);
      if (sf_set_string(FHandle, SF_STR_COMMENT, comment.c_str()) != 0)
        Fail(MajorName(Major) +
             " cannot hold the channels' names, units and time: write .wav or .flac, or name the "
             "channels ch1, ch2, ...");
    }
    if (!FOptions.Time.empty() &&
        (Major == SF_FORMAT_WAV || Major == SF_FORMAT_RF64 || Major == SF_FORMAT_W64)) {
      SF_BROADCAST_INFO bext{};
      std::copy(Date, Date + 10, bext.origination_date);
      std::copy(Clock, Clock + 8, bext.origination_time);
      bext.version = 1;
      sf_command(FHandle, SFC_SET_BROADCAST_INFO, &bext, sizeof bext);
    }
  }

  // Value as an integer of FBits bits, full scale 1, rounded to the nearest
  // step and clipped (and counted) at full scale.
  int32_t Quantise(float Value, int K, int64_t Frame) {
    if (std::isnan(Value))
      Fail("channel \"" + FOptions.Channels[static_cast<size_t>(K)] + "\", frame " +
           std::to_string(FFrames + Frame + 1) +
           ": a sample that is not a number cannot be stored as " +
           EncodingText(FOptions.Encoding));
    const double scale = std::ldexp(1.0, FBits - 1);
    const double q = std::nearbyint(static_cast<double>(Value) * scale);
    if (q >= scale) {
      ++FClipped;
      return static_cast<int32_t>(scale - 1);
    }
    if (q < -scale) {
      ++FClipped;
      return static_cast<int32_t>(-scale);
    }
    return static_cast<int32_t>(q);
  }

  SNDFILE* FHandle = nullptr;
  int FBits = 0;  // 0 for float encodings
  std::vector<float> FFloats;
  std::vector<short> FShorts;
  std::vector<int> FInts;
};

}  // namespace

std::unique_ptr<TRecording> OpenSoundFile(const std::string& File, const TOpenOptions& Options) {
  return std::make_unique<TSoundFile>(File, Options);
}

std::unique_ptr<TChannelWriter> CreateSoundFileWriter(const std::string& File,
                                                      const TWriteOptions& Options) {
  return std::make_unique<TSoundFileWriter>(File, Options);
}

#else

std::unique_ptr<TRecording> OpenSoundFile(const std::string& File, const TOpenOptions&) {
  throw EInOutError(File + ": this build reads no sound files: it was built without libsndfile");
}

std::unique_ptr<TChannelWriter> CreateSoundFileWriter(const std::string& File,
                                                      const TWriteOptions&) {
  throw EInOutError(File + ": this build reads no sound files: it was built without libsndfile");
}

#endif

}  // namespace vandrel::recordings::detail
