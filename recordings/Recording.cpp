/*
 * Picks a format reader from a file's extension and holds what every reader shares: channel
 * lookup, splitting a channel into records, calibration and the checks around each read. Open
 * checks the options, lets the format's reader build the channels, then gives every channel a
 * factor of 1. Read and ReadValues check the channel and the size limit, call the format's
 * ReadSamples or ReadAllValues, and only then multiply by the channel's factor, so a format's
 * reader never sees calibration.
 */
#include "vandrel/recordings/Recording.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "Formats.h"
#include "vandrel/platform/Exceptions.h"

namespace vandrel::recordings {

namespace detail {

namespace {

struct TExtension {
  const char* Text;
  TFormatKind Kind;
};

// Matched against the lowercased extension, so ".WAV" counts as ".wav"; Extensions lists them in
// this order for the message about a file no reader takes.
constexpr TExtension kExtensions[] = {
    {".wav", TFormatKind::SoundFile},  {".flac", TFormatKind::SoundFile},
    {".ogg", TFormatKind::SoundFile},  {".aif", TFormatKind::SoundFile},
    {".aiff", TFormatKind::SoundFile}, {".au", TFormatKind::SoundFile},
    {".w64", TFormatKind::SoundFile},  {".rf64", TFormatKind::SoundFile},
    {".caf", TFormatKind::SoundFile},  {".uff", TFormatKind::Uff58},
    {".unv", TFormatKind::Uff58},      {".uf", TFormatKind::Uff58},
    {".58", TFormatKind::Uff58},       {".csv", TFormatKind::Csv},
};

}  // namespace

TFormatKind KindOf(const std::string& File) {
  // extension() keeps the dot and only the last one: "run.1.FLAC" gives ".FLAC", lowered to
  // ".flac"; a name without one gives an empty text, which matches no entry.
  std::string ext = std::filesystem::path(File).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const TExtension& e : kExtensions)
    if (ext == e.Text) return e.Kind;
  return TFormatKind::None;
}

}  // namespace detail

namespace {

// The samples that are not finite: the exponent's bits all set. Tested on
// the bits without a branch and counted in 32-bit lanes a stretch at a time,
// so that counting keeps pace with reading a binary file; built for the
// processor's widest vectors (an exact count on every build).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
int64_t
CountNonFinite(const float* X, int64_t N) {
  int64_t faults = 0;
  // A stretch of 2^30 samples keeps the 32-bit lane count below 2^32, so it cannot wrap before it
  // is added to the 64-bit total.
  constexpr int64_t kStretch = int64_t{1} << 30;
  for (int64_t i = 0; i < N; i += kStretch) {
    const int64_t end = std::min(N, i + kStretch);
    uint32_t count = 0;
    for (int64_t j = i; j < end; ++j)
      count += (std::bit_cast<uint32_t>(X[j]) & 0x7F800000u) == 0x7F800000u;
    faults += count;
  }
  return faults;
}

}  // namespace

TRecording::TRecording(std::string File, const TOpenOptions& Options)
    : FFile(std::move(File)), FOptions(Options) {}

TRecording::~TRecording() = default;

bool TRecording::Handles(const std::string& File) {
  return detail::KindOf(File) != detail::TFormatKind::None;
}

std::string TRecording::Extensions() {
  std::string text;
  for (const auto& e : detail::kExtensions)
    text += (text.empty() ? "" : ", ") + std::string(e.Text);
  return text;
}

std::unique_ptr<TRecording> TRecording::Open(const std::string& File, const TOpenOptions& Options) {
  if (Options.BlockLength < 0) throw EInOutError(File + ": a record's length must not be negative");
  if (!(Options.SampleRate >= 0) || !std::isfinite(Options.SampleRate))
    throw EInOutError(File + ": the sample rate must be a positive number of Hz");
  std::unique_ptr<TRecording> r;
  switch (detail::KindOf(File)) {
    case detail::TFormatKind::SoundFile:
      r = detail::OpenSoundFile(File, Options);
      break;
    case detail::TFormatKind::Uff58:
      r = detail::OpenUff58(File, Options);
      break;
    case detail::TFormatKind::Csv:
      r = detail::OpenCsv(File, Options);
      break;
    case detail::TFormatKind::None:
      throw EInOutError(File + ": not a recording this program reads (accepted: " + Extensions() +
                        ")");
  }
  // One factor per channel the reader built, all 1 (uncalibrated); SetCalibration, Read and
  // ReadValues index this vector by channel.
  r->FFactors.assign(r->FChannels.size(), 1.0);
  return r;
}

// An exact name is tried first, then a 1-based number that must be the whole text: with four
// channels "3" gives index 2, while "3a", "0" and "5" give -1, and a channel actually named "3"
// wins over the number.
int TRecording::FindChannel(const std::string& Name) const {
  for (size_t k = 0; k < FChannels.size(); ++k)
    if (FChannels[k].Name == Name) return static_cast<int>(k);
  int number = 0;
  const auto [ptr, ec] = std::from_chars(Name.data(), Name.data() + Name.size(), number);
  if (ec == std::errc() && ptr == Name.data() + Name.size() && number >= 1 &&
      number <= ChannelCount())
    return number - 1;
  return -1;
}

// A BlockLength of 0 or less makes the whole channel one record; otherwise the count rounds up: 10
// samples in records of 4 make 3, the last holding 10 - 8 = 2 (RecordLength).
int64_t TRecording::RecordCount(int K) const {
  const TChannel& c = Channel(K);
  if (c.Length <= 0) return 0;
  if (FOptions.BlockLength <= 0) return 1;
  return (c.Length + FOptions.BlockLength - 1) / FOptions.BlockLength;
}

int64_t TRecording::RecordLength(int K, int64_t R) const {
  const TChannel& c = Channel(K);
  // Records are numbered from 1; any other number gives 0 samples rather than failing.
  if (R < 1 || R > RecordCount(K)) return 0;
  if (FOptions.BlockLength <= 0) return c.Length;
  return std::min(FOptions.BlockLength, c.Length - (R - 1) * FOptions.BlockLength);
}

// K of -1 sets every channel; an empty Unit leaves each unit as it is. The factor is applied on
// each later Read or ReadValues, not to samples read before.
void TRecording::SetCalibration(int K, double Factor, const std::string& Unit) {
  if (!std::isfinite(Factor) || Factor == 0)
    throw EInOutError(FFile + ": a calibration factor must be a finite number other than 0");
  if (K < -1 || K >= ChannelCount())
    throw EInOutError(FFile + ": no channel " + std::to_string(K + 1));
  for (int k = 0; k < ChannelCount(); ++k) {
    if (K != -1 && k != K) continue;
    FFactors[static_cast<size_t>(k)] = Factor;
    if (!Unit.empty()) FChannels[static_cast<size_t>(k)].Unit = Unit;
  }
}

void TRecording::Fail(const std::string& What) const {
  throw EInOutError(FFile + ": " + What);
}

int64_t TRecording::Read(int K, int64_t R, float* Out) {
  if (K < 0 || K >= ChannelCount()) Fail("no channel " + std::to_string(K + 1));
  const TChannel& c = FChannels[static_cast<size_t>(K)];
  // Named only when something fails: a record is read many times a second.
  const auto where = [&c] { return "channel \"" + c.Name + "\""; };
  if (!c.Playable) Fail(where() + " cannot be played: " + c.Refusal);
  if (R < 1 || R > RecordCount(K))
    Fail(where() + " has no record " + std::to_string(R) + " (it holds " +
         std::to_string(RecordCount(K)) + ")");
  const int64_t n = RecordLength(K, R);
  if (FOptions.MaxSamples > 0 && n > FOptions.MaxSamples)
    Fail(where() + ", record " + std::to_string(R) + ": " + std::to_string(n) +
         " samples, more than the limit of " + std::to_string(FOptions.MaxSamples));
  // Record R starts R - 1 whole records into the channel: record 3 with records of 4 starts at
  // sample 8.
  const int64_t first = FOptions.BlockLength <= 0 ? 0 : (R - 1) * FOptions.BlockLength;
  ReadSamples(K, first, n, Out);
  const double factor = FFactors[static_cast<size_t>(K)];
  // A factor of 1 skips the pass; otherwise each product is formed in double and rounded to float
  // once.
  if (factor != 1.0)
    for (int64_t i = 0; i < n; ++i)
      Out[i] = static_cast<float>(static_cast<double>(Out[i]) * factor);
  // Counted after calibration, over the n samples written to Out.
  return CountNonFinite(Out, n);
}

void TRecording::ReadValues(int K, std::vector<double>& Abscissa, std::vector<double>& Re,
                            std::vector<double>& Im) {
  if (K < 0 || K >= ChannelCount()) Fail("no channel " + std::to_string(K + 1));
  const TChannel& c = FChannels[static_cast<size_t>(K)];
  // Checked against the whole channel, since ReadValues delivers all of it at once rather than a
  // record.
  if (FOptions.MaxSamples > 0 && c.Length > FOptions.MaxSamples)
    Fail("channel \"" + c.Name + "\": " + std::to_string(c.Length) +
         " values, more than the limit of " + std::to_string(FOptions.MaxSamples));
  Abscissa.clear();
  Re.clear();
  Im.clear();
  ReadAllValues(K, Abscissa, Re, Im);
  const double factor = FFactors[static_cast<size_t>(K)];
  if (factor != 1.0) {
    for (double& v : Re) v *= factor;
    for (double& v : Im) v *= factor;
  }
}

// For formats that store only samples: every value is real, so Im stays empty, and the abscissa is
// each sample's time, Start + i / SampleRate: with Start 0.5 s at 100 Hz, sample 3 sits at 0.53 s.
void TRecording::ReadAllValues(int K, std::vector<double>& Abscissa, std::vector<double>& Re,
                               std::vector<double>& Im) {
  const TChannel& c = FChannels[static_cast<size_t>(K)];
  std::vector<float> samples(static_cast<size_t>(c.Length));
  ReadSamples(K, 0, c.Length, samples.data());
  Re.assign(samples.begin(), samples.end());
  Im.clear();
  Abscissa.resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    Abscissa[i] = c.Start + static_cast<double>(i) / c.SampleRate;
}

}  // namespace vandrel::recordings
