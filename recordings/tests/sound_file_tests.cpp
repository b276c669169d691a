// Sound files: round trips through the writer, a WAV written byte by byte
// here as the independent answer, records read as blocks, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "vandrel/platform/Exceptions.h"
#include "vandrel/recordings/ChannelWriter.h"
#include "vandrel/recordings/Recording.h"
#include "vandrel/testing/TempDirectory.h"

using namespace vandrel;
using namespace vandrel::recordings;

namespace {

#if VANDREL_HAVE_SNDFILE

// Fixture over the temporary-directory test, whose Write, Path, Contents and FDir the tests use
// for files. Its static helpers write channels in two appends, gather a channel back from its
// records and build write options.
class SoundFileTest : public vandrel::testing::TempDirectoryTest {
 protected:
  // Writes Channels (equal lengths) to File and answers the writer's count
  // of clipped samples.
  static int64_t WriteFile(const std::string& File, const TWriteOptions& Options,
                           const std::vector<std::vector<float>>& Channels) {
    auto writer = TChannelWriter::Create(File, Options);
    std::vector<const float*> pointers;
    for (const auto& c : Channels) pointers.push_back(c.data());
    // Two appends, so that the join of two writes is crossed.
    const int64_t n = static_cast<int64_t>(Channels[0].size());
    // Integer halving puts the odd sample into the second append: 1000 samples go as 500 + 500,
    // 257 as 128 + 129, and a single sample as 0 + 1, so a write of zero frames is crossed too.
    const int64_t half = n / 2;
    writer->Write(pointers.data(), half);
    // Each channel pointer moves past the frames already written, so the second append continues
    // every channel where the first stopped.
    for (auto& p : pointers) p += half;
    writer->Write(pointers.data(), n - half);
    writer->Close();
    // The clip count is asked only after Close, once both appends are in. Channels must hold at
    // least one vector, since its first one sets the length of all of them.
    return writer->Clipped();
  }

  // Records are numbered from 1 to RecordCount inclusive, and each is read into a buffer of
  // exactly its RecordLength. Concatenated in order, they must give the whole channel K.
  static std::vector<float> ReadChannel(TRecording& Recording, int K) {
    std::vector<float> all;
    for (int64_t r = 1; r <= Recording.RecordCount(K); ++r) {
      std::vector<float> record(static_cast<size_t>(Recording.RecordLength(K, r)));
      Recording.Read(K, r, record.data());
      all.insert(all.end(), record.begin(), record.end());
    }
    return all;
  }

  // Every test file is written at 51200 Hz unless a test overrides SampleRate. Units may be
  // shorter than Names, or empty.
  static TWriteOptions Options(std::vector<std::string> Names, std::vector<std::string> Units,
                               TSampleEncoding Encoding) {
    TWriteOptions o;
    o.Channels = std::move(Names);
    o.Units = std::move(Units);
    o.SampleRate = 51200;
    o.Encoding = Encoding;
    return o;
  }
};

// Little-endian bytes of a WAV file: RIFF header, a PCM "fmt " chunk and
// the data chunk, whose declared size may differ from the samples given.
std::string PcmWav(int Channels, int Bits, const std::vector<int32_t>& Samples,
                   int64_t DeclaredDataBytes = -1) {
  // Each sample contributes its low Bits/8 bytes, least significant first. In 16 bits, -1 becomes
  // FF FF and 16384 becomes 00 40; in 24 bits, -3 becomes FD FF FF.
  std::string data;
  const int bytes = Bits / 8;
  for (const int32_t s : Samples)
    for (int b = 0; b < bytes; ++b)
      data += static_cast<char>((static_cast<uint32_t>(s) >> (8 * b)) & 0xFF);
  auto u32 = [](uint32_t v) {
    std::string s;
    for (int b = 0; b < 4; ++b) s += static_cast<char>((v >> (8 * b)) & 0xFF);
    return s;
  };
  // Only the low 16 bits of v are kept: the low byte, then the next byte through the char cast.
  auto u16 = [](uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  };
  const uint32_t rate = 8000;
  // The 16-byte PCM format block: format tag 1, channel count, rate, bytes per second, bytes per
  // frame, then bits. For 2 channels of 16 bits that is 8000 Hz, 32000 bytes per second and 4
  // bytes per frame.
  const std::string fmt = u16(1) + u16(static_cast<uint32_t>(Channels)) + u32(rate) +
                          u32(rate * static_cast<uint32_t>(Channels * bytes)) +
                          u16(static_cast<uint32_t>(Channels * bytes)) +
                          u16(static_cast<uint32_t>(Bits));
  // A negative DeclaredDataBytes means the true size. Any other value is written as given, so a
  // header can promise more data than follows.
  const uint32_t declared = static_cast<uint32_t>(
      DeclaredDataBytes < 0 ? static_cast<int64_t>(data.size()) : DeclaredDataBytes);
  // This layout fixes the offsets the damaged-file test relies on. "RIFF", size, "WAVE", "fmt "
  // and 16 take bytes 0-19, the format tag 20-21, channels 22-23 and the rate 24-27. The samples
  // start at byte 44, after "data" and its size.
  const std::string body = "WAVEfmt " + u32(16) + fmt + "data" + u32(declared) + data;
  // The RIFF size counts everything after its own field, which is the whole body.
  return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

// A sine stepping 0.37 radians per sample, with amplitude Scale and phase Offset, so every value
// lies within plus or minus Scale.
std::vector<float> Ramp(size_t N, float Scale, float Offset) {
  std::vector<float> v(N);
  for (size_t i = 0; i < N; ++i)
    v[i] = Scale * static_cast<float>(std::sin(0.37 * static_cast<double>(i) + Offset));
  return v;
}

// The independent answer: 2 channels of 16-bit PCM written byte by byte,
// read as the integers over 32768.
TEST_F(SoundFileTest, HandWrittenPcm16WavReadsExactly) {
  // Ten interleaved values make five frames of two channels, with channel k holding samples[2i +
  // k]. Both ends of the 16-bit range are included.
  const std::vector<int32_t> samples = {-32768, 32767, 1, -1, 100, -100, 0, 16384, -16385, 12345};
  const std::string file = Write("hand.wav", PcmWav(2, 16, samples));
  // The same file is read whole and in records of 2 and 3 frames, the latter splitting five frames
  // as 3 + 2. Every way must give the same values.
  for (const int64_t block : {int64_t{0}, int64_t{2}, int64_t{3}}) {
    TOpenOptions options;
    options.BlockLength = block;
    auto r = TRecording::Open(file, options);
    ASSERT_EQ(r->ChannelCount(), 2);
    EXPECT_EQ(r->Format(), "WAV (Microsoft), 16-bit integer, 2 channels");
    for (int k = 0; k < 2; ++k) {
      const TChannel& c = r->Channel(k);
      // With no names or units stored, an integer file reads as channels ch1, ch2 and so on, in
      // fractions of full scale.
      EXPECT_EQ(c.Name, "ch" + std::to_string(k + 1));
      EXPECT_EQ(c.Unit, "FS");
      EXPECT_EQ(c.SampleRate, 8000);
      EXPECT_EQ(c.Length, 5);
      EXPECT_TRUE(c.Time.empty());
      const std::vector<float> got = ReadChannel(*r, k);
      ASSERT_EQ(got.size(), 5u);
      for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(got[i], static_cast<float>(samples[2 * i + k] / 32768.0)) << "block " << block;
    }
  }
}

TEST_F(SoundFileTest, HandWrittenPcm24WavReadsExactly) {
  // Six values over three channels are two frames. 8388608 is 2^23, so -8388608 reads as exactly
  // -1.0.
  const std::vector<int32_t> samples = {-8388608, 8388607, 1, -1, 4194304, -3};
  auto r = TRecording::Open(Write("hand24.wav", PcmWav(3, 24, samples)));
  EXPECT_EQ(r->Format(), "WAV (Microsoft), 24-bit integer, 3 channels");
  for (int k = 0; k < 3; ++k) {
    const std::vector<float> got = ReadChannel(*r, k);
    ASSERT_EQ(got.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
      EXPECT_EQ(got[i], static_cast<float>(samples[3 * i + k] / 8388608.0));
  }
}

// Float samples are stored and read as they are, beyond full scale and
// through NaN and infinity (which Read counts), with names, units and time.
TEST_F(SoundFileTest, Float32RoundTripIsBitExactWithNamesUnitsAndTime) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Amplitudes of 7.5, 1e-30 and 3e4 lie far beyond full scale or far below it, and a float
  // encoding must keep them bit for bit.
  std::vector<std::vector<float>> channels = {Ramp(1000, 7.5f, 0), Ramp(1000, 1e-30f, 1),
                                              Ramp(1000, 3e4f, 2)};
  channels[1][10] = nan;
  channels[2][999] = -inf;
  // The smallest denormal is a finite value, so channel 0 is expected to report no faults.
  channels[0][0] = std::numeric_limits<float>::denorm_min();
  // Names and units that need escaping.
  TWriteOptions o = Options({"x, left", "y;=%", "tacho \xC2\xB5"}, {"m/s\xC2\xB2", "g", "V"},
                            TSampleEncoding::Float32);
  o.Time = "2026-03-14T09:26:53";
  // Each float-capable container is written and read with the same options, and must give back
  // names, units, time and bits alike.
  for (const char* ext : {".wav", ".rf64", ".aiff", ".caf"}) {
    const std::string file = Path(std::string("f32") + ext);
    // Float encodings never clip, so the count is 0 even for values far above 1.
    EXPECT_EQ(WriteFile(file, o, channels), 0);
    TOpenOptions options;
    // Records of 300 split 1000 samples as 300, 300, 300 and 100, which the next two expectations
    // check.
    options.BlockLength = 300;
    auto r = TRecording::Open(file, options);
    ASSERT_EQ(r->ChannelCount(), 3) << ext;
    EXPECT_NE(r->Format().find("32-bit float, 3 channels"), std::string::npos) << r->Format();
    EXPECT_EQ(r->RecordCount(0), 4);
    EXPECT_EQ(r->RecordLength(0, 4), 100);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(r->Channel(k).Name, o.Channels[k]) << ext;
      EXPECT_EQ(r->Channel(k).Unit, o.Units[k]) << ext;
      EXPECT_EQ(r->Channel(k).Time, o.Time) << ext;
      EXPECT_EQ(r->Channel(k).SampleRate, 51200);
      std::vector<float> got;
      int64_t faults = 0;
      for (int64_t rec = 1; rec <= r->RecordCount(k); ++rec) {
        std::vector<float> record(static_cast<size_t>(r->RecordLength(k, rec)));
        faults += r->Read(k, rec, record.data());
        got.insert(got.end(), record.begin(), record.end());
      }
      ASSERT_EQ(got.size(), channels[k].size());
      // Compared as bytes, so the NaN's bit pattern, the denormal and the infinity's sign must all
      // survive.
      EXPECT_EQ(std::memcmp(got.data(), channels[k].data(), got.size() * sizeof(float)), 0)
          << ext << " channel " << k;
      // Read's return counts the non-finite samples of a record: the one NaN in channel 1 and the
      // one -infinity in channel 2.
      EXPECT_EQ(faults, k == 0 ? 0 : 1);
    }
  }
}

TEST_F(SoundFileTest, Float64WavHoldsFloatsExactly) {
  const std::vector<std::vector<float>> channels = {Ramp(257, 2.5f, 0)};
  const std::string file = Path("f64.wav");
  // The 257 samples split as 128 + 129 across the two appends.
  WriteFile(file, Options({"a"}, {"mm/s"}, TSampleEncoding::Float64), channels);
  auto r = TRecording::Open(file);
  EXPECT_EQ(r->Format(), "WAV (Microsoft), 64-bit float, 1 channel");
  // Float to double to float is lossless, so the values compare exactly equal.
  EXPECT_EQ(ReadChannel(*r, 0), channels[0]);
}

// Integers: within half a step of the value, exact on the grid, clipped at
// full scale and counted; for every integer width and container.
TEST_F(SoundFileTest, IntegerRoundTripsWithinHalfAStepAndClipsCounted) {
  struct TCase {
    TSampleEncoding Encoding;
    const char* Ext;
    int Bits;
  };
  const TCase cases[] = {
      {TSampleEncoding::Int16, ".wav", 16},  {TSampleEncoding::Int24, ".wav", 24},
      {TSampleEncoding::Int32, ".wav", 32},  {TSampleEncoding::Int16, ".flac", 16},
      {TSampleEncoding::Int24, ".flac", 24}, {TSampleEncoding::Int24, ".aiff", 24}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Ext) + " " + std::to_string(c.Bits));
    // One step of a Bits-wide integer at full scale 1: 2^-15 for 16 bits, 2^-23 for 24 and 2^-31
    // for 32.
    const double step = std::ldexp(1.0, 1 - c.Bits);
    std::vector<float> smooth = Ramp(4000, 0.99f, 0);
    std::vector<float> grid(4000);
    // Multiplying by 2654435761 and reducing modulo 65536 scatters i over 0..65535. Less 32768 and
    // times 2^-15, that is a multiple of 2^-15 in [-1, 1 - 2^-15], which every width of 16 bits or
    // more stores exactly.
    for (size_t i = 0; i < grid.size(); ++i)
      grid[i] = static_cast<float>(
          std::ldexp(static_cast<double>(i * 2654435761u % 65536) - 32768.0, -15));
    grid[1] = -1.0f;  // the negative full scale is on the grid
    // Above full scale: 1.0 itself, beyond it, and infinities.
    smooth[5] = 1.0f;
    smooth[6] = 1.5f;
    smooth[7] = -1.01f;
    smooth[8] = std::numeric_limits<float>::infinity();
    const std::string file = Path(std::string("int") + std::to_string(c.Bits) + c.Ext);
    const int64_t clipped = WriteFile(file, Options({"s", "g"}, {"g"}, c.Encoding), {smooth, grid});
    EXPECT_EQ(clipped, 4);
    TOpenOptions options;
    options.BlockLength = 1024;
    auto r = TRecording::Open(file, options);
    EXPECT_EQ(r->Channel(0).Name, "s");
    EXPECT_EQ(r->Channel(1).Unit, "g");
    const std::vector<float> s = ReadChannel(*r, 0), g = ReadChannel(*r, 1);
    ASSERT_EQ(s.size(), smooth.size());
    // The grid channel must come back exactly, as equal vectors.
    ASSERT_EQ(g, grid);
    // The largest integer read back is one step below 1, so clamping to [-1, top] gives what a
    // clipped sample returns: 1.5 becomes 1 - 2^-15 in 16 bits.
    const double top = 1.0 - step;
    for (size_t i = 0; i < s.size(); ++i) {
      const double want = std::clamp(static_cast<double>(smooth[i]), -1.0, top);
      // 32-bit integers are read through floats: within a float's rounding.
      const double tolerance = c.Bits == 32 ? 0.5 * step + 6e-8 : 0.5 * step;
      EXPECT_LE(std::fabs(s[i] - want), tolerance) << i;
    }
  }
}

TEST_F(SoundFileTest, IntegerFileWithoutNamesReadsAsFractionOfFullScale) {
  const std::string file = Path("plain.wav");
  // Two channels of one frame each, with no units given.
  WriteFile(file, Options({"ch1", "ch2"}, {}, TSampleEncoding::Int16), {{0.5f}, {-0.25f}});
  auto r = TRecording::Open(file);
  EXPECT_EQ(r->Channel(0).Name, "ch1");
  EXPECT_EQ(r->Channel(1).Unit, "FS");
  // The first fact names the encoding; the second is expected to read "1".
  EXPECT_EQ(r->Channel(0).Facts.at(0),
            (std::pair<std::string, std::string>{"encoding", "16-bit integer"}));
  EXPECT_EQ(r->Channel(0).Facts.at(1).second, "1");
  // A float file says nothing about its unit.
  const std::string floats = Path("plain.flac.wav");
  // The name ends in .wav, so this is a WAV of floats, whose unit must be empty rather than FS.
  WriteFile(floats, Options({"ch1"}, {}, TSampleEncoding::Float32), {{0.5f}});
  EXPECT_EQ(TRecording::Open(floats)->Channel(0).Unit, "");
}

// Blocks: every channel of one record comes from one read of the file, and
// the records concatenated are the whole channel, for lengths around the
// block's.
TEST_F(SoundFileTest, BlocksConcatenateToTheWholeChannel) {
  const std::vector<std::vector<float>> channels = {Ramp(1000, 1, 0), Ramp(1000, 2, 1)};
  const std::string file = Path("blocks.wav");
  WriteFile(file, Options({"a", "b"}, {}, TSampleEncoding::Float32), channels);
  auto whole = TRecording::Open(file);
  // Opened without a block length, the whole channel is one record.
  EXPECT_EQ(whole->RecordCount(1), 1);
  // Lengths of 1, 7, 999, 1000, 1001 and 4096 give 1000, 143, 2, 1, 1 and 1 records. The last
  // record is short except where the block length divides 1000.
  for (const int64_t block : {1, 7, 999, 1000, 1001, 4096}) {
    TOpenOptions options;
    options.BlockLength = block;
    auto r = TRecording::Open(file, options);
    // Rounding up: for 7, (1000 + 6) / 7 = 143, with the last record holding 1000 - 142 * 7 = 6
    // samples.
    EXPECT_EQ(r->RecordCount(0), (1000 + block - 1) / block);
    // Channels interleaved per record, backwards, as a host may ask.
    std::vector<std::vector<float>> got(2);
    // Channel 1 is read before channel 0 of each record.
    for (int64_t rec = 1; rec <= r->RecordCount(0); ++rec)
      for (int k = 1; k >= 0; --k) {
        std::vector<float> record(static_cast<size_t>(r->RecordLength(k, rec)));
        r->Read(k, rec, record.data());
        got[k].insert(got[k].end(), record.begin(), record.end());
      }
    EXPECT_EQ(got[0], channels[0]) << block;
    EXPECT_EQ(got[1], channels[1]) << block;
    EXPECT_EQ(got[1], ReadChannel(*whole, 1));
    // A record read again after others, and the whole channel by values.
    std::vector<float> again(static_cast<size_t>(r->RecordLength(0, 1)));
    r->Read(0, 1, again.data());
    // Record 1 of channel 0 must still match the channel's first samples after later records have
    // been read.
    EXPECT_TRUE(std::equal(again.begin(), again.end(), channels[0].begin()));
    std::vector<double> x, re, im;
    // ReadValues gives the whole channel as x, real and imaginary vectors, whatever the block
    // length.
    r->ReadValues(1, x, re, im);
    ASSERT_EQ(re.size(), 1000u);
    EXPECT_EQ(re[999], channels[1][999]);
    // The abscissa is time from zero: sample 512 at 51200 Hz lies at 0.01 s.
    EXPECT_DOUBLE_EQ(x[512], 512.0 / 51200);
  }
}

TEST_F(SoundFileTest, MaxSamplesRefusesALongRecordBeforeReading) {
  const std::string file = Path("long.wav");
  WriteFile(file, Options({"a"}, {}, TSampleEncoding::Float32), {Ramp(100, 1, 0)});
  TOpenOptions options;
  // This limit is one sample fewer than the channel holds. Opening still succeeds, and only the
  // read of the record is refused.
  options.MaxSamples = 99;
  auto r = TRecording::Open(file, options);
  std::vector<float> out(100);
  EXPECT_THROW(r->Read(0, 1, out.data()), EInOutError);
}

// Opens with records of 2 frames and reads every record of every channel. The check passes only if
// an EInOutError, from opening or from any read, starts with the file's path and a colon and
// contains Part.
void ExpectOpenFails(const std::string& File, const std::string& Part) {
  try {
    TOpenOptions options;
    options.BlockLength = 2;
    auto r = TRecording::Open(File, options);
    // Failing at the first record is as good as failing at opening.
    for (int k = 0; k < r->ChannelCount(); ++k)
      for (int64_t rec = 1; rec <= r->RecordCount(k); ++rec) {
        std::vector<float> out(static_cast<size_t>(r->RecordLength(k, rec)));
        r->Read(k, rec, out.data());
      }
    // Reached only when no step threw.
    ADD_FAILURE() << File << " read without an error";
  } catch (const EInOutError& e) {
    const std::string what = e.what();
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(what.rfind(File + ": ", 0), 0u) << what;
    EXPECT_NE(what.find(Part), std::string::npos) << what;
  }
}

TEST_F(SoundFileTest, DamagedFilesRaiseClearErrors) {
  const std::vector<int32_t> samples = {1, 2, 3, 4, 5, 6, 7, 8};
  // Eight 16-bit samples over two channels: 16 data bytes after a 44-byte header, 60 bytes in all.
  const std::string good = PcmWav(2, 16, samples);
  std::string zeroRate = good;
  // Bytes 24 to 27 hold the sample rate, so this file claims 0 Hz.
  zeroRate[24] = zeroRate[25] = zeroRate[26] = zeroRate[27] = 0;
  // The first 30 bytes end inside the format block. Dropping 5 bytes leaves 11 of the 16 data
  // bytes, so the last frame is incomplete. Files with 0 and 60000 channels are expected to be
  // refused as not sound files.
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Part;
  } cases[] = {
      {"empty.wav", "", "empty"},
      {"text.wav", "time,x\n0,1\n1,2\n", "not a sound file"},
      {"header.wav", good.substr(0, 30), "not a sound file"},
      {"data.wav", good.substr(0, good.size() - 5), "truncated"},
      {"lying.wav", PcmWav(2, 16, samples, 1000000), "header declares 1000000 bytes"},
      {"channels.wav", PcmWav(0, 16, samples), "not a sound file"},
      {"many.wav", PcmWav(60000, 16, samples), "not a sound file"},
      {"rate.wav", zeroRate, "not a sound file"},
  };
  for (const TCase& c : cases) ExpectOpenFails(Write(c.Name, c.Bytes), c.Part);
  // A path that does not exist must fail in the same way, naming the file.
  ExpectOpenFails(Path("missing.wav"), "cannot be opened");
}

// A FLAC file cut inside its frames: its header still promises every frame.
TEST_F(SoundFileTest, TruncatedFlacFailsAtTheRecordItEnds) {
  const std::string file = Path("cut.flac");
  // 20000 samples span several FLAC frames, so cutting the bytes in half ends the file inside
  // them.
  WriteFile(file, Options({"a"}, {}, TSampleEncoding::Int16), {Ramp(20000, 0.9f, 0)});
  const std::string bytes = Contents(file);
  const std::string cut = Write("cut2.flac", bytes.substr(0, bytes.size() / 2));
  TOpenOptions options;
  // Records of 4096 make five records; the error must name the channel and the record where the
  // data runs out.
  options.BlockLength = 4096;
  auto r = TRecording::Open(cut, options);
  // The length comes from the header, which still counts all 20000 samples.
  ASSERT_EQ(r->Channel(0).Length, 20000);
  std::vector<float> out(4096);
  try {
    for (int64_t rec = 1; rec <= r->RecordCount(0); ++rec) r->Read(0, rec, out.data());
    ADD_FAILURE() << "a cut FLAC file read whole";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("channel \"a\", record "), std::string::npos) << e.what();
  }
}

TEST_F(SoundFileTest, WriterRefusesWhatTheFileCannotHold) {
  struct TCase {
    const char* Name;
    TSampleEncoding Encoding;
    double Rate;
    const char* Time;
    const char* Part;
  } cases[] = {
      {"a.flac", TSampleEncoding::Float32, 48000, "", "holds no 32-bit float"},
      {"b.flac", TSampleEncoding::Int32, 48000, "", "holds no 32-bit integer"},
      {"c.ogg", TSampleEncoding::Float32, 48000, "", "lossy"},
      {"d.wav", TSampleEncoding::Float32, 51200.5, "", "whole number of Hz"},
      {"e.wav", TSampleEncoding::Float32, 48000, "14.03.2026 09:26", "2026-03-14T09:26:53"},
      {"f.w64", TSampleEncoding::Float32, 48000, "", "cannot hold the channels' names"},
  };
  for (const TCase& c : cases) {
    // One channel at the case's rate and time, with no units.
    TWriteOptions o = Options({"x"}, {}, c.Encoding);
    o.SampleRate = c.Rate;
    o.Time = c.Time;
    try {
      // Create is expected to throw before any sample is given.
      TChannelWriter::Create(Path(c.Name), o);
      ADD_FAILURE() << c.Name;
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Part), std::string::npos) << e.what();
    }
  }
  // Nothing is left behind, not even a temporary file.
  EXPECT_TRUE(std::filesystem::is_empty(FDir));
}

TEST_F(SoundFileTest, NotANumberIsRefusedByIntegersAndNothingIsSaved) {
  const std::string file = Path("nan.wav");
  // Int24 has no code for NaN.
  auto writer = TChannelWriter::Create(file, Options({"x"}, {}, TSampleEncoding::Int24));
  const float samples[] = {0.5f, std::numeric_limits<float>::quiet_NaN()};
  try {
    writer->Write(samples, 2);
    ADD_FAILURE();
  } catch (const EInOutError& e) {
    // Frames are counted from 1, so the NaN in the second sample is frame 2.
    EXPECT_NE(std::string(e.what()).find("channel \"x\", frame 2"), std::string::npos) << e.what();
  }
  // Destroying the writer without Close must remove whatever it had begun, as the empty directory
  // then shows.
  writer.reset();
  EXPECT_TRUE(std::filesystem::is_empty(FDir));
}

TEST_F(SoundFileTest, AnAbandonedWriterLeavesNoFile) {
  const std::string file = Path("gone.wav");
  {
    auto writer = TChannelWriter::Create(file, Options({"x"}, {}, TSampleEncoding::Float32));
    const float s[] = {1, 2, 3};
    // The writer goes out of scope after this write, without Close.
    writer->Write(s, 3);
  }
  EXPECT_TRUE(std::filesystem::is_empty(FDir));
}

TEST_F(SoundFileTest, ForeignCommentIsIgnored) {
  // A comment of another program, and ones of this form that do not fit.
  for (const char* comment : {"recorded by a field recorder", "vandrel channels=a,a",
                              "vandrel channels=a%2", "vandrel channels=a"}) {
    const std::string file = Path("foreign.wav");
    // Channel names ch1, ch2 with a unit write no comment: give one through
    // a name, then overwrite the comment's bytes in place.
    const std::string marker = "vandrel channels=QQ,ch2; units=,";
    // The name QQ makes the writer store a comment holding names and units; the marker is the
    // start of that comment as this writer formats it.
    WriteFile(file, Options({"QQ", "ch2"}, {}, TSampleEncoding::Int16), {{0.5f}, {0.25f}});
    std::string bytes = Contents(file);
    const size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    std::string replacement = comment;
    // Padding with NUL bytes to the marker's length keeps the file size and every chunk size
    // unchanged, so only the comment's text differs.
    replacement.resize(marker.size(), '\0');
    bytes.replace(at, marker.size(), replacement);
    auto r = TRecording::Open(Write("foreign2.wav", bytes));
    // Each replacement comment must be ignored as a whole, leaving the default names and the FS
    // unit.
    EXPECT_EQ(r->Channel(0).Name, "ch1") << comment;
    EXPECT_EQ(r->Channel(1).Unit, "FS") << comment;
  }
}

// The broadcast-wave chunk carries the time when the comment does not.
TEST_F(SoundFileTest, BroadcastWaveTimeIsRead) {
  const std::string file = Path("bext.wav");
  TWriteOptions o = Options({"x"}, {}, TSampleEncoding::Float32);
  o.Time = "2025-12-31T23:59:58";
  WriteFile(file, o, {{0.5f, 0.25f}});
  std::string bytes = Contents(file);
  // The writer stores a broadcast-wave chunk besides the comment.
  ASSERT_NE(bytes.find("bext"), std::string::npos);
  // The key is renamed using the same seven characters, so nothing else in the file moves.
  const size_t at = bytes.find("; time=");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 7, "; tim_=");  // a key of another version: skipped
  auto r = TRecording::Open(Write("bext2.wav", bytes));
  EXPECT_EQ(r->Channel(0).Name, "x");
  // The name still comes from the comment, while the time can now come only from the
  // broadcast-wave chunk.
  EXPECT_EQ(r->Channel(0).Time, "2025-12-31T23:59:58");
}

#else

// Without libsndfile, opening any sound file must fail with a message saying so.
TEST(SoundFileTest, BuildWithoutLibsndfileSaysSo) {
  try {
    TRecording::Open("x.wav");
    ADD_FAILURE();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("built without libsndfile"), std::string::npos);
  }
}

#endif

}  // namespace
