// Recordings as engineers bring them (sound files, universal files, CSV
// tables), through the recordings library: a file opened once, its channels
// described, and each channel read into an array -- samples into rows that
// the caller allocates, values at double precision into arrays that adopt
// them -- without the GIL; and channels written through the library's
// writers.
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/recordings/ChannelWriter.h"
#include "vandrel/recordings/Recording.h"

namespace vpy {

namespace {

namespace rec = vandrel::recordings;
using namespace pybind11::literals;

// An array that owns Values without copying them.
template <class T>
py::array_t<T> Adopt(std::vector<T>&& Values) {
  auto* held = new std::vector<T>(std::move(Values));
  py::capsule owner(held, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(static_cast<py::ssize_t>(held->size()), held->data(), owner);
}

// One recording opened by the library's reader for its extension. One thread
// at a time may read it; the reading runs without the GIL.
class RecordingFile {
 public:
  RecordingFile(const std::string& Path, int64_t MaxSamples, int64_t BlockLength,
                double SampleRate) {
    rec::TOpenOptions options;
    options.MaxSamples = MaxSamples;
    options.BlockLength = BlockLength;
    options.SampleRate = SampleRate;
    py::gil_scoped_release release;
    FRecording = rec::TRecording::Open(Path, options);
  }

  std::string Format() {
    TBusy busy(*this);
    return FRecording->Format();
  }

  // Per channel: (name, unit, sample rate in Hz, length, start in s, time,
  // playable, refusal, complex, facts).
  py::list Channels() {
    TBusy busy(*this);
    py::list out;
    for (int k = 0; k < FRecording->ChannelCount(); ++k) {
      const rec::TChannel& c = FRecording->Channel(k);
      py::list facts;
      for (const auto& [key, value] : c.Facts) facts.append(py::make_tuple(key, value));
      out.append(py::make_tuple(c.Name, c.Unit, c.SampleRate, c.Length, c.Start, c.Time, c.Playable,
                                c.Refusal, c.Complex, facts));
    }
    return out;
  }

  void Calibrate(int K, double Factor, const std::string& Unit) {
    TBusy busy(*this);
    CheckChannel(K);
    FRecording->SetCalibration(K, Factor, Unit);
  }

  // Reads every record of each channel k of Rows, a list of (k, out), into
  // out: a writable C-contiguous float32 array of the channel's length. The
  // records are read in turn across the channels (record 1 of every
  // channel, then record 2, ...), the order in which a stream's reader reads
  // its file once. Answers the samples per channel that are not finite.
  std::vector<int64_t> ReadRows(const py::list& Rows) {
    TBusy busy(*this);
    struct TRow {
      int K;
      float* Out;
      int64_t Done = 0;
    };
    std::vector<TRow> rows;
    std::vector<py::array> held;  // keeps every out alive and its pointer valid
    for (py::handle item : Rows) {
      auto pair = item.cast<py::tuple>();
      if (pair.size() != 2) throw py::value_error("rows must be pairs (channel, array)");
      const int k = pair[0].cast<int>();
      CheckChannel(k);
      if (!py::isinstance<py::array_t<float>>(pair[1]))
        throw py::type_error("a row must be a float32 array");
      auto out = pair[1].cast<py::array>();
      const int64_t length = FRecording->Channel(k).Length;
      if (out.ndim() != 1 || !(out.flags() & py::array::c_style) || out.size() != length)
        throw py::value_error("a row must be a C-contiguous 1-D array of the channel's length");
      rows.push_back({k, static_cast<float*>(out.mutable_data())});
      held.push_back(std::move(out));
    }
    std::vector<int64_t> faults(rows.size(), 0);
    {
      py::gil_scoped_release release;
      int64_t records = 0;
      for (const TRow& row : rows) records = std::max(records, FRecording->RecordCount(row.K));
      for (int64_t r = 1; r <= records; ++r)
        for (size_t i = 0; i < rows.size(); ++i) {
          TRow& row = rows[i];
          if (r > FRecording->RecordCount(row.K)) continue;
          const int64_t n = FRecording->RecordLength(row.K, r);
          if (row.Done + n > FRecording->Channel(row.K).Length)
            throw vandrel::EInOutError(FRecording->File() + ": channel \"" +
                                       FRecording->Channel(row.K).Name +
                                       "\" holds more samples in its records than its length");
          faults[i] += FRecording->Read(row.K, r, row.Out + row.Done);
          row.Done += n;
        }
    }
    return faults;
  }

  // Channel K's values at double precision, calibrated: (abscissa as
  // float64, values as float32 when Double is false -- rounded to nearest,
  // exact for values stored in single precision -- else float64; complex64
  // or complex128 for a complex channel, the number of values that are not
  // finite).
  py::tuple ReadValues(int K, bool Double) {
    TBusy busy(*this);
    CheckChannel(K);
    const rec::TChannel& c = FRecording->Channel(K);
    const bool complex = c.Complex;
    std::vector<double> abscissa, re, im;
    int64_t faults = 0;
    {
      py::gil_scoped_release release;
      FRecording->ReadValues(K, abscissa, re, im);
      const std::string where = FRecording->File() + ": channel \"" + c.Name + "\": ";
      if (abscissa.size() != re.size())
        throw vandrel::EInOutError(where + "the reader gave " + std::to_string(abscissa.size()) +
                                   " abscissa values for " + std::to_string(re.size()) + " values");
      if (complex && im.size() != re.size())
        throw vandrel::EInOutError(where + "the reader gave no imaginary part for every value");
      for (size_t i = 0; i < re.size(); ++i)
        if (!std::isfinite(re[i]) || (complex && !std::isfinite(im[i]))) ++faults;
    }
    py::array values;
    const auto n = static_cast<py::ssize_t>(re.size());
    if (complex && Double) {
      py::array_t<std::complex<double>> a(n);
      auto* o = a.mutable_data();
      for (py::ssize_t i = 0; i < n; ++i) o[i] = {re[i], im[i]};
      values = a;
    } else if (complex) {
      py::array_t<std::complex<float>> a(n);
      auto* o = a.mutable_data();
      for (py::ssize_t i = 0; i < n; ++i)
        o[i] = {static_cast<float>(re[i]), static_cast<float>(im[i])};
      values = a;
    } else if (Double) {
      values = Adopt(std::move(re));
    } else {
      py::array_t<float> a(n);
      auto* o = a.mutable_data();
      for (py::ssize_t i = 0; i < n; ++i) o[i] = static_cast<float>(re[i]);
      values = a;
    }
    return py::make_tuple(Adopt(std::move(abscissa)), values, faults);
  }

 private:
  class TBusy {
   public:
    explicit TBusy(RecordingFile& F) : FF(F) {
      if (FF.FBusy.exchange(true))
        throw py::value_error("this recording is being read by another thread");
    }
    ~TBusy() { FF.FBusy = false; }

   private:
    RecordingFile& FF;
  };

  void CheckChannel(int K) const {
    if (K < 0 || K >= FRecording->ChannelCount())
      throw py::value_error("no channel " + std::to_string(K) + " (0-based) in " +
                            FRecording->File());
  }

  std::unique_ptr<rec::TRecording> FRecording;
  std::atomic<bool> FBusy{false};
};

// Writes Data (float32, channels x frames, C-contiguous) through the writer
// the extension of Path selects, and saves the file. Answers the samples that
// an integer encoding clipped to full scale.
int64_t WriteChannels(const std::string& Path, py::handle Data, std::vector<std::string> Channels,
                      std::vector<std::string> Units, double SampleRate, int Encoding, bool Binary,
                      std::string Time) {
  auto data = AsFloat32(Data, "data");
  if (data.ndim() != 2) throw py::value_error("data must be channels x samples (2-D)");
  if (static_cast<size_t>(data.shape(0)) != Channels.size())
    throw py::value_error("data must hold one row per channel name");
  if (Encoding < 0 || Encoding > static_cast<int>(rec::TSampleEncoding::Int32))
    throw py::value_error("unknown encoding");
  rec::TWriteOptions options;
  options.Channels = std::move(Channels);
  options.Units = std::move(Units);
  options.SampleRate = SampleRate;
  options.Encoding = static_cast<rec::TSampleEncoding>(Encoding);
  options.Binary = Binary;
  options.Time = std::move(Time);
  const int64_t frames = data.shape(1);
  std::vector<const float*> rows;
  for (py::ssize_t k = 0; k < data.shape(0); ++k) rows.push_back(data.data() + k * frames);
  py::gil_scoped_release release;
  auto writer = rec::TChannelWriter::Create(Path, options);
  writer->Write(rows.data(), frames);
  writer->Close();
  return writer->Clipped();
}

}  // namespace

void BindRecordings(py::module_& m) {
  py::class_<RecordingFile>(m, "_RecordingFile")
      .def(py::init<const std::string&, int64_t, int64_t, double>(), "path"_a, "max_samples"_a,
           "block_length"_a, "sample_rate"_a)
      .def_property_readonly("format", &RecordingFile::Format)
      .def("channels", &RecordingFile::Channels)
      .def("calibrate", &RecordingFile::Calibrate, "k"_a, "factor"_a, "unit"_a)
      .def("read_rows", &RecordingFile::ReadRows, "rows"_a)
      .def("read_values", &RecordingFile::ReadValues, "k"_a, "double"_a);
  m.def("_write_channels", &WriteChannels, "path"_a, "data"_a, "channels"_a, "units"_a,
        "sample_rate"_a, "encoding"_a, "binary"_a, "time"_a);
  m.def("_recording_extensions", &rec::TRecording::Extensions);
  m.def("_handles", &rec::TRecording::Handles, "path"_a);
}

}  // namespace vpy
