/*
 * Checks the write options, reserves a temporary file beside the target and leaves the format
 * subclass to write into it through Append and Finish. Close renames the temporary file onto the
 * target. A failed Append or Finish, or destruction without Close, removes the temporary file
 * instead. Create chooses the subclass from the file's kind. FClosed is shared by Write and Close:
 * once set, Write refuses and Close does nothing.
 */
#include "vandrel/recordings/ChannelWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <set>

#include "Formats.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel::recordings {

TChannelWriter::TChannelWriter(std::string File, const TWriteOptions& Options)
    : FFile(std::move(File)), FOptions(Options) {
  if (FOptions.Channels.empty()) Fail("a recording needs at least one channel");
  std::set<std::string> names;
  for (const std::string& name : FOptions.Channels) {
    if (name.empty()) Fail("a channel needs a name");
    if (!names.insert(name).second) Fail("two channels are named \"" + name + "\"");
  }
  // No unit given means one empty unit; a single unit is then copied to every channel, so Channels
  // {a,b,c} with Units {"g"} becomes {"g","g","g"}.
  if (FOptions.Units.empty()) FOptions.Units.push_back("");
  if (FOptions.Units.size() == 1)
    FOptions.Units.resize(FOptions.Channels.size(), FOptions.Units[0]);
  if (FOptions.Units.size() != FOptions.Channels.size())
    Fail("give one unit for all channels or one per channel");
  // The isfinite test is needed because a NaN rate passes the comparison with 0.
  if (!std::isfinite(FOptions.SampleRate) || FOptions.SampleRate <= 0)
    Fail("the sample rate must be a positive number of Hz");
  // The name is taken now; the format writes the file under it.
  std::fclose(CreateFileBeside(FFile, FTempFile));
}

TChannelWriter::~TChannelWriter() {
  // The format's file is closed by now (its destructor has run, or its
  // construction failed): what was not saved goes.
  if (!FClosed && !FTempFile.empty()) std::remove(FTempFile.c_str());
}

std::unique_ptr<TChannelWriter> TChannelWriter::Create(const std::string& File,
                                                       const TWriteOptions& Options) {
  switch (detail::KindOf(File)) {
    case detail::TFormatKind::SoundFile:
      return detail::CreateSoundFileWriter(File, Options);
    case detail::TFormatKind::Uff58:
      return detail::CreateUff58Writer(File, Options);
    case detail::TFormatKind::Csv:
      return detail::CreateCsvWriter(File, Options);
    case detail::TFormatKind::None:
      break;
  }
  throw EInOutError("Cannot write \"" + File + "\": not a recording this program writes (" +
                    TRecording::Extensions() + ")");
}

void TChannelWriter::Fail(const std::string& What) const {
  throw EInOutError("Cannot write \"" + FFile + "\": " + What);
}

void TChannelWriter::Write(const float* const* Channels, int64_t Frames) {
  if (FClosed) Fail("the recording is closed");
  // Zero frames with a null Channels pointer is accepted and returns at once without touching the
  // format.
  if (Frames < 0 || (Frames > 0 && Channels == nullptr)) Fail("no samples");
  for (int k = 0; k < ChannelCount() && Frames > 0; ++k)
    if (Channels[k] == nullptr) Fail("no samples for channel \"" + FOptions.Channels[k] + "\"");
  if (Frames == 0) return;
  try {
    Append(Channels, Frames);
  } catch (...) {
    FClosed = true;
    Abandon();
    std::remove(FTempFile.c_str());
    throw;
  }
  // Counted only after a successful Append, so during Append FFrames is the index of its first
  // frame.
  FFrames += Frames;
}

void TChannelWriter::Close() {
  if (FClosed) return;
  // Set before Finish, so a failed Close is not retried and cannot rename.
  FClosed = true;
  try {
    Finish();
  } catch (...) {
    Abandon();
    std::remove(FTempFile.c_str());
    throw;
  }
  errno = 0;
  if (std::rename(FTempFile.c_str(), FFile.c_str()) != 0) {
    // errno is saved at once, since remove may change it.
    const int code = errno;
    std::remove(FTempFile.c_str());
    throw EInOutError(FileErrorText("save", FFile, code), code);
  }
}

}  // namespace vandrel::recordings
