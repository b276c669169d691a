// The component layer: the package's components as Python objects.
//
// Ownership. A component that Python created without an owner belongs to its
// Python object and is destroyed with the last reference to it; one with an
// owner (a component Python created with owner=..., a collection's member, a
// component read from a form) belongs to its owner, and its Python object
// keeps the owner alive. A reference property (MPoint, MeanAnalysis, ...)
// keeps the component it refers to alive as long as the link stands. Every
// Python object watches its component through the package's free
// notification, so a component destroyed by the package (by its owner or its
// collection) leaves a dead Python object that raises ReferenceError instead
// of a dangling pointer.
//
// The components run with the GIL held: a component in use must not be
// destroyed by another thread's release of its last reference.
#include <pybind11/stl.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "common.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/Storing.h"
#include "vandrel/Storing/RecordingWriter.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/Component.h"
#include "vandrel/platform/FormStorage.h"

namespace vpy {

namespace {

using namespace vandrel;
using Float32 = py::array_t<float, py::array::c_style>;

struct TLink;

// Told by the package when the watched component is destroyed.
class TWatcher : public TComponent {
 public:
  explicit TWatcher(TLink* ALink) : TComponent(nullptr), FLink(ALink) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TLink* FLink;
};

struct PyComponent;

// What Python knows of one living component; shared by its Python object,
// the objects of the components it owns and those that refer to it.
struct TLink {
  TComponent* Target = nullptr;
  bool PythonOwns = false;
  std::shared_ptr<TLink> Owner;                        // keeps the owner alive
  std::map<std::string, std::shared_ptr<TLink>> Refs;  // kept by reference properties
  std::weak_ptr<PyComponent> Wrapper;
  std::unique_ptr<TWatcher> Watcher;

  ~TLink();
  void Forget();
};

std::unordered_map<TComponent*, std::weak_ptr<TLink>>& Links() {
  static auto* links = new std::unordered_map<TComponent*, std::weak_ptr<TLink>>();
  return *links;
}

void TLink::Forget() {
  if (Target == nullptr) return;
  auto it = Links().find(Target);
  if (it != Links().end() && (it->second.expired() || it->second.lock().get() == this))
    Links().erase(it);
  Target = nullptr;
}

TLink::~TLink() {
  TComponent* target = Target;
  const bool destroy = target != nullptr && PythonOwns && target->Owner() == nullptr;
  Forget();
  if (destroy) {
    TMessageScope scope;
    try {
      delete target;
    } catch (...) {
    }
  }
  Watcher.reset();
  Refs.clear();
  Owner.reset();
}

void TWatcher::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && FLink != nullptr && AComponent == FLink->Target) FLink->Forget();
}

// The Python object of a component: its class says which interface it has.
struct PyComponent {
  virtual ~PyComponent() = default;
  std::shared_ptr<TLink> Link;
};

std::shared_ptr<TLink> LinkOf(TComponent* C, bool PythonOwns);

std::shared_ptr<TLink> LinkOf(TComponent* C, bool PythonOwns) {
  auto it = Links().find(C);
  if (it != Links().end())
    if (auto link = it->second.lock(); link && link->Target == C) return link;
  auto link = std::make_shared<TLink>();
  link->Target = C;
  link->PythonOwns = PythonOwns;
  link->Watcher = std::make_unique<TWatcher>(link.get());
  C->FreeNotification(link->Watcher.get());
  if (C->Owner() != nullptr) link->Owner = LinkOf(C->Owner(), false);
  Links()[C] = link;
  return link;
}

// Python classes by the package class they stand for.
std::vector<std::pair<const TClassInfo*, std::function<std::shared_ptr<PyComponent>()>>>&
Factories() {
  static auto* f = new std::vector<
      std::pair<const TClassInfo*, std::function<std::shared_ptr<PyComponent>()>>>();
  return *f;
}

// The Python object of C (None for null), the same object as long as one exists.
py::object Wrap(TComponent* C) {
  if (C == nullptr) return py::none();
  std::shared_ptr<TLink> link = LinkOf(C, false);
  if (auto w = link->Wrapper.lock()) return py::cast(w);
  // The nearest bound class up the chain of parents.
  std::function<std::shared_ptr<PyComponent>()> make;
  for (const TClassInfo* info = &C->ClassInfo(); info != nullptr && !make; info = info->Parent)
    for (auto& [cls, factory] : Factories())
      if (cls == info) {
        make = factory;
        break;
      }
  std::shared_ptr<PyComponent> w = make ? make() : std::make_shared<PyComponent>();
  w->Link = link;
  link->Wrapper = w;
  return py::cast(w);
}

TComponent* Alive(const PyComponent& W) {
  if (!W.Link || W.Link->Target == nullptr) {
    PyErr_SetString(PyExc_ReferenceError, "the component has been destroyed");
    throw py::error_already_set();
  }
  return W.Link->Target;
}

template <class T>
T& Self(const PyComponent& W) {
  T* t = dynamic_cast<T*>(Alive(W));
  if (t == nullptr)
    throw py::type_error("the component is not a " + std::string(T::StaticClassInfo().Name));
  return *t;
}

// A component argument of class T (None: null).
template <class T>
T* Arg(py::handle Object, const char* What) {
  if (Object.is_none()) return nullptr;
  if (!py::isinstance<PyComponent>(Object))
    throw py::type_error(std::string(What) + " must be a component or None");
  const PyComponent& w = Object.cast<const PyComponent&>();
  T* t = dynamic_cast<T*>(Alive(w));
  if (t == nullptr)
    throw py::type_error(std::string(What) + " must be a " + T::StaticClassInfo().Name +
                         ", not a " + Alive(w)->ClassName());
  return t;
}

std::shared_ptr<TLink> LinkArg(py::handle Object) {
  if (Object.is_none()) return nullptr;
  return Object.cast<const PyComponent&>().Link;
}

// Runs F with the package's messages turned into warnings.
template <class F>
auto Run(F&& Fn) {
  TMessageScope scope;
  if constexpr (std::is_void_v<decltype(Fn())>) {
    Fn();
    scope.Warn();
  } else {
    auto r = Fn();
    scope.Warn();
    return r;
  }
}

// ---------------------------------------------------------------------------
// Published properties

int32_t EnumOrdinal(const TPropInfo& P, py::handle V) {
  if (py::isinstance<py::str>(V)) {
    std::string s = V.cast<std::string>();
    auto lower = [](std::string t) {
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return t;
    };
    const std::string ls = lower(s);
    for (size_t i = 0; i < P.EnumNames.size(); ++i) {
      const std::string n = lower(P.EnumNames[i]);
      if (n == ls || (n.size() > 2 && n.substr(2) == ls)) return static_cast<int32_t>(i);
    }
    std::string all;
    for (const auto& n : P.EnumNames) all += (all.empty() ? "" : ", ") + n;
    throw py::value_error(P.Name + " has no value '" + s + "'; one of " + all);
  }
  if (py::isinstance<py::bool_>(V) || !py::isinstance<py::int_>(V))
    throw py::type_error(P.Name + " takes a value name or an ordinal");
  const long long v = V.cast<long long>();
  if (v < 0 || v >= static_cast<long long>(P.EnumNames.size()))
    throw py::value_error(P.Name + ": ordinal out of range");
  return static_cast<int32_t>(v);
}

py::object GetProp(const PyComponent& W, const TPropInfo& P) {
  TComponent* c = Alive(W);
  const TPropValue v = P.Get(*c);
  switch (P.Kind) {
    case tkInteger:
      return py::int_(std::get<int32_t>(v));
    case tkFloat:
      return py::float_(std::get<float>(v));
    case tkBool:
      return py::bool_(std::get<bool>(v));
    case tkString:
      return py::str(std::get<std::string>(v));
    case tkEnumeration: {
      const int32_t o = std::get<int32_t>(v);
      if (o >= 0 && o < static_cast<int32_t>(P.EnumNames.size())) return py::str(P.EnumNames[o]);
      return py::int_(o);
    }
    case tkClass:
      return Wrap(std::get<TComponent*>(v));
  }
  return py::none();
}

void SetProp(const PyComponent& W, const TPropInfo& P, py::handle V) {
  TComponent* c = Alive(W);
  if (P.ReadOnly()) throw py::attribute_error(P.Name + " is read-only");
  TPropValue v;
  switch (P.Kind) {
    case tkInteger: {
      if (py::isinstance<py::bool_>(V) || !py::isinstance<py::int_>(V))
        throw py::type_error(P.Name + " takes an integer");
      const long long x = V.cast<long long>();
      if (x < INT32_MIN || x > INT32_MAX) throw py::value_error(P.Name + " is a 32-bit integer");
      v = static_cast<int32_t>(x);
      break;
    }
    case tkFloat:
      if (py::isinstance<py::str>(V) || PyNumber_Check(V.ptr()) == 0)
        throw py::type_error(P.Name + " takes a number");
      v = static_cast<float>(V.cast<double>());
      break;
    case tkBool:
      if (!py::isinstance<py::bool_>(V) && !py::isinstance<py::int_>(V))
        throw py::type_error(P.Name + " takes True or False");
      v = V.cast<bool>();
      break;
    case tkString:
      if (!py::isinstance<py::str>(V)) throw py::type_error(P.Name + " takes a string");
      v = V.cast<std::string>();
      break;
    case tkEnumeration:
      v = EnumOrdinal(P, V);
      break;
    case tkClass: {
      TComponent* ref = Arg<TComponent>(V, P.Name.c_str());
      if (ref != nullptr && P.RefClass != nullptr && !ref->ClassInfo().InheritsFrom(P.RefClass()))
        throw py::type_error(P.Name + " must be a " + P.RefClass().Name + ", not a " +
                             ref->ClassName());
      v = ref;
      break;
    }
  }
  Run([&] { P.Set(*c, v); });
  if (P.Kind == tkClass) {
    if (auto l = LinkArg(V))
      W.Link->Refs[P.Name] = l;
    else
      W.Link->Refs.erase(P.Name);
  }
}

const TPropInfo& FindProp(const PyComponent& W, const std::string& Name) {
  const TPropInfo* p = Alive(W)->ClassInfo().FindProperty(Name);
  if (p == nullptr)
    throw py::attribute_error(Alive(W)->ClassName() + " publishes no property " + Name);
  return *p;
}

// Python class for package class T, with its own published properties.
template <class W, class... Base>
py::class_<W, Base..., std::shared_ptr<W>> Class(py::module_& m, const char* Name,
                                                 const TClassInfo& Info, const char* Doc) {
  py::class_<W, Base..., std::shared_ptr<W>> c(m, Name, Doc);
  for (const TPropInfo& p : Info.OwnProps) {
    const TPropInfo* pp = &p;
    std::string doc = "Published property " + p.Name;
    if (p.Kind == tkEnumeration) {
      doc += " (one of";
      for (const auto& n : p.EnumNames) doc += " " + n;
      doc += ")";
    }
    if (p.ReadOnly())
      c.def_property_readonly(
          p.Name.c_str(), [pp](const W& w) { return GetProp(w, *pp); }, doc.c_str());
    else
      c.def_property(
          p.Name.c_str(), [pp](const W& w) { return GetProp(w, *pp); },
          [pp](const W& w, py::handle v) { SetProp(w, *pp, v); }, doc.c_str());
  }
  Factories().push_back({&Info, [] { return std::make_shared<W>(); }});
  return c;
}

// The constructor of a creatable class: owner=None leaves the component to Python.
template <class T, class W, class C>
void Creatable(C& Cls) {
  Cls.def(py::init([](py::handle Owner, const std::string& Name) {
            TComponent* owner = Arg<TComponent>(Owner, "owner");
            auto w = std::make_shared<W>();
            T* t = new T(owner);
            w->Link = LinkOf(t, owner == nullptr);
            w->Link->Wrapper = w;
            if (!Name.empty()) {
              try {
                t->SetName(Name);
              } catch (...) {
                w->Link->PythonOwns = true;
                if (owner != nullptr) t->ChangeOwner(nullptr);
                throw;
              }
            }
            return w;
          }),
          py::arg("owner") = py::none(), py::arg("name") = "");
}

Float32 Copy(const float* Data, int32_t Count) {
  if (Data == nullptr || Count <= 0) return Float32(0);
  return Float32(Count, Data);
}

// A reference set through a method rather than a published property.
template <class T, class R>
void SetRef(const PyComponent& W, const char* Key, py::handle V, void (T::*Setter)(R*)) {
  R* r = Arg<R>(V, Key);
  T& t = Self<T>(W);
  Run([&] { (t.*Setter)(r); });
  if (auto l = LinkArg(V))
    W.Link->Refs[Key] = l;
  else
    W.Link->Refs.erase(Key);
}

// A member now held by Collection: it goes with the collection.
void Adopted(const std::shared_ptr<TLink>& Collection, py::handle Item) {
  if (Item.is_none()) return;
  std::shared_ptr<TLink> l = Item.cast<const PyComponent&>().Link;
  if (l->Target != nullptr && l->Target->Owner() == nullptr) {
    l->PythonOwns = false;
    l->Owner = Collection;
  }
}

// A member that left Collection without an owner of its own is Python's again.
void Released(TComponent* Item) {
  if (Item == nullptr || Item->Owner() != nullptr) return;
  auto it = Links().find(Item);
  if (it == Links().end()) return;
  if (auto l = it->second.lock()) {
    l->PythonOwns = true;
    l->Owner.reset();
  }
}

// A member read out of a collection keeps the collection alive when nothing
// else owns it.
py::object Member(const PyComponent& Collection, TComponent* Item) {
  py::object o = Wrap(Item);
  if (Item != nullptr && Item->Owner() == nullptr) {
    auto& l = o.cast<const PyComponent&>().Link;
    if (!l->PythonOwns && !l->Owner) l->Owner = Collection.Link;
  }
  return o;
}

int32_t Index(py::ssize_t I, int32_t Count) {
  if (I < 0) I += Count;
  if (I < 0 || I >= Count) throw py::index_error("index out of range");
  return static_cast<int32_t>(I);
}

template <class T>
T ParseEnum(py::handle V, const std::vector<std::string>& Names, const char* What) {
  TPropInfo p;
  p.Name = What;
  p.EnumNames = Names;
  return static_cast<T>(EnumOrdinal(p, V));
}

// ---------------------------------------------------------------------------
// The Python classes

struct WMeasuringPoint : PyComponent {};
struct WSpectrumPoint : WMeasuringPoint {};
struct WTimePoint : WMeasuringPoint {};
struct WAnalysis : PyComponent {};
struct WAmpltAnalysis : WAnalysis {};
struct WFFTAnalysis : WAmpltAnalysis {};
struct WTimeAnalysis : WAnalysis {};
struct WAutoCorrAnalysis : WAnalysis {};
struct WSValueAnalysis : WAnalysis {};
struct WMeanAnalysis : WSValueAnalysis {};
struct WStdDevAnalysis : WSValueAnalysis {};
struct WRMSAnalysis : WSValueAnalysis {};
struct WPEAKAnalysis : WSValueAnalysis {};
struct WCRESTAnalysis : WSValueAnalysis {};
struct WFIRFilterAnalysis : WAnalysis {};
struct WFIRAnalysis : WFIRFilterAnalysis {};
struct WSignalGeneration : WAnalysis {};
struct WSignal : WSignalGeneration {};
struct WAlarm : PyComponent {};
struct WFileStoring : PyComponent {};
struct WFileStoringList : PyComponent {};
struct WFFTList : PyComponent {};
struct WFIRList : PyComponent {};
struct WSignalList : PyComponent {};

void RegisterFormClasses() {
  static const bool done = [] {
    SignalAnalysis::RegisterClasses();
    for (const TClassInfo* c :
         {&TSpectrumPoint::StaticClassInfo(), &TTimePoint::StaticClassInfo(),
          &TFileStoring::StaticClassInfo(), &TFileStoringList::StaticClassInfo(),
          &TComponent::StaticClassInfo()})
      if (GetClass(c->Name) == nullptr) RegisterClass(*c);
    return true;
  }();
  (void)done;
}

}  // namespace

void BindComponents(py::module_& m) {
  using namespace pybind11::literals;

  // --- Component -----------------------------------------------------------
  py::class_<PyComponent, std::shared_ptr<PyComponent>> comp(m, "Component", R"doc(
A component of the package. Created without an owner it belongs to its Python
object; with an owner (owner=...) the owner destroys it, and the Python object
keeps the owner alive. A component the package destroyed (its owner or
collection went) raises ReferenceError when used.)doc");
  comp.def(py::init([](py::handle Owner, const std::string& Name) {
             TComponent* owner = Arg<TComponent>(Owner, "owner");
             auto w = std::make_shared<PyComponent>();
             TComponent* t = new TComponent(owner);
             w->Link = LinkOf(t, owner == nullptr);
             w->Link->Wrapper = w;
             if (!Name.empty()) Run([&] { t->SetName(Name); });
             return w;
           }),
           "owner"_a = py::none(), "name"_a = "")
      .def_property(
          "Name", [](const PyComponent& w) { return Alive(w)->Name(); },
          [](const PyComponent& w, const std::string& v) { Run([&] { Alive(w)->SetName(v); }); },
          "The component's name: an identifier unique among its owner's components, or empty.")
      .def_property_readonly("ClassName",
                             [](const PyComponent& w) { return Alive(w)->ClassName(); })
      .def_property_readonly("Owner", [](const PyComponent& w) { return Wrap(Alive(w)->Owner()); })
      .def_property_readonly(
          "alive", [](const PyComponent& w) { return w.Link && w.Link->Target != nullptr; },
          "False once the package has destroyed the component.")
      .def_property_readonly(
          "Components",
          [](const PyComponent& w) {
            TComponent* c = Alive(w);
            py::list out;
            for (int i = 0; i < c->ComponentCount(); ++i) out.append(Wrap(c->Components(i)));
            return out;
          },
          "The components this one owns, in ownership order.")
      .def(
          "FindComponent",
          [](const PyComponent& w, const std::string& n) {
            return Wrap(Alive(w)->FindComponent(n));
          },
          "name"_a, "The owned component of that name (any case), or None.")
      .def(
          "property_names",
          [](const PyComponent& w) {
            std::vector<std::string> out;
            for (const TPropInfo* p : Alive(w)->ClassInfo().Properties()) out.push_back(p->Name);
            return out;
          },
          "The published properties, inherited ones first.")
      .def(
          "get_property",
          [](const PyComponent& w, const std::string& n) { return GetProp(w, FindProp(w, n)); },
          "name"_a, "A published property by name (enumerations by value name).")
      .def(
          "set_property",
          [](const PyComponent& w, const std::string& n, py::handle v) {
            SetProp(w, FindProp(w, n), v);
          },
          "name"_a, "value"_a, "Sets a published property by name.")
      .def("__repr__", [](const PyComponent& w) {
        if (!w.Link || w.Link->Target == nullptr) return std::string("<destroyed component>");
        TComponent* c = w.Link->Target;
        return "<" + c->ClassName() + (c->Name().empty() ? "" : " " + c->Name()) + ">";
      });

  // --- Measuring points ------------------------------------------------------
  auto mp = Class<WMeasuringPoint, PyComponent>(
      m, "MeasuringPoint", TMeasuringPoint::StaticClassInfo(),
      "One sensor channel: a time signal of Length samples over SampleTime (the whole span).");
  mp.def_property(
        "time_signal",
        [](const WMeasuringPoint& w) {
          const TTImeSignal* s = Self<TMeasuringPoint>(w).TimeSignal();
          return Copy(s->Data(), s->Length());
        },
        [](const WMeasuringPoint& w, py::handle v) {
          Float32 a = AsFloat32(v, "time_signal");
          TTImeSignal* s = Self<TMeasuringPoint>(w).TimeSignal();
          if (a.ndim() != 1 || a.size() > s->Length() || s->Data() == nullptr)
            throw py::value_error(
                "time_signal takes at most Length samples (1-D); set Length and SampleTime first");
          std::memcpy(s->Data(), a.data(), a.size() * sizeof(float));
          std::fill(s->Data() + a.size(), s->Data() + s->Length(), 0.0f);
        },
        "A copy of the samples (float32); assigning writes them and zeroes the rest.")
      .def_property_readonly(
          "signal_range",
          [](const WMeasuringPoint& w) {
            const TTImeSignal* s = Self<TMeasuringPoint>(w).TimeSignal();
            return py::make_tuple(s->MinValue(), s->MaxValue());
          },
          "(MinValue, MaxValue) of the time signal, as the last analysis left them.")
      .def_property_readonly("SampleFrequency",
                             [](const WMeasuringPoint& w) {
                               return Self<TMeasuringPoint>(w).TimeSignal()->SampleFrequency();
                             })
      .def("ApplyTimingChanges", [](const WMeasuringPoint& w) {
        Run([&] { Self<TMeasuringPoint>(w).ApplyTimingChanges(); });
      });

  auto sp = Class<WSpectrumPoint, WMeasuringPoint>(
      m, "SpectrumPoint", TSpectrumPoint::StaticClassInfo(),
      "A measuring point with a spectrum; Length is rounded up to a power of two.");
  Creatable<TSpectrumPoint, WSpectrumPoint>(sp);
  sp.def_property_readonly(
        "amplitudes",
        [](const WSpectrumPoint& w) {
          const TSpectrum* s = Self<TSpectrumPoint>(w).Spectrum();
          return Copy(s->Amplt(), s->Length());
        },
        "A copy of the spectrum's levels (Length / 2 lines).")
      .def_property_readonly(
          "phases",
          [](const WSpectrumPoint& w) {
            const TSpectrum* s = Self<TSpectrumPoint>(w).Spectrum();
            return Copy(s->Phase(), s->Length());
          },
          "A copy of the spectrum's phases in degrees.")
      .def_property_readonly(
          "frequencies",
          [](const WSpectrumPoint& w) {
            const TSpectrum* s = Self<TSpectrumPoint>(w).Spectrum();
            Float32 f(s->Length());
            for (int32_t k = 0; k < s->Length(); ++k)
              f.mutable_data()[k] =
                  static_cast<float>(static_cast<double>(k) * s->MaxX() / s->Length());
            return f;
          },
          "Frequency of each line: k * MaxX / lines.")
      .def_property_readonly("spectrum_range", [](const WSpectrumPoint& w) {
        const TSpectrum* s = Self<TSpectrumPoint>(w).Spectrum();
        return py::make_tuple(s->MinValue(), s->MaxValue());
      });

  auto tp = Class<WTimePoint, WMeasuringPoint>(
      m, "TimePoint", TTimePoint::StaticClassInfo(),
      "A measuring point with a time signal only; Length is kept as given.");
  Creatable<TTimePoint, WTimePoint>(tp);

  // --- Analyses ---------------------------------------------------------------
  auto an = Class<WAnalysis, PyComponent>(
      m, "Analysis", TAnalysis::StaticClassInfo(),
      "The base of the analyses: AnalyzeData runs one analysis of the current data.");
  an.def_property(
        "Active", [](const WAnalysis& w) { return Self<TAnalysis>(w).Active(); },
        [](const WAnalysis& w, bool v) { Self<TAnalysis>(w).SetActive(v); })
      .def_property_readonly("Dirty", [](const WAnalysis& w) { return Self<TAnalysis>(w).Dirty(); })
      .def(
          "AnalyzeData", [](const WAnalysis& w) { Run([&] { Self<TAnalysis>(w).AnalyzeData(); }); },
          "Runs the analysis once.");

  auto aa = Class<WAmpltAnalysis, WAnalysis>(
      m, "AmpltAnalysis", TAmpltAnalysis::StaticClassInfo(),
      "The spectrum analysis (settings published by FFTAnalysis).");
  aa.def_property(
        "AveragedSpectrum",
        [](const WAmpltAnalysis& w) { return Self<TAmpltAnalysis>(w).AveragedSpectrum(); },
        [](const WAmpltAnalysis& w, uint32_t v) { Self<TAmpltAnalysis>(w).SetAveragedSpectrum(v); },
        "Spectra in the running average; 0 restarts it.")
      .def_property(
          "RecordLength",
          [](const WAmpltAnalysis& w) { return Self<TAmpltAnalysis>(w).RecordLength(); },
          [](const WAmpltAnalysis& w, int32_t v) { Self<TAmpltAnalysis>(w).SetRecordLength(v); },
          "The record's own samples at the start of the point's signal (0: all of it); the "
          "window spans them and the levels are corrected for the padding after them.")
      .def_property(
          "AutoCalculate",
          [](const WAmpltAnalysis& w) { return Self<TAmpltAnalysis>(w).AutoCalculate(); },
          [](const WAmpltAnalysis& w, bool v) { Self<TAmpltAnalysis>(w).SetAutoCalculate(v); })
      .def_property_readonly(
          "DBSpan", [](const WAmpltAnalysis& w) { return Self<TAmpltAnalysis>(w).DBSpan(); });
  auto fa =
      Class<WFFTAnalysis, WAmpltAnalysis>(m, "FFTAnalysis", TFFTAnalysis::StaticClassInfo(),
                                          "The spectrum analysis of a SpectrumPoint (MPoint): "
                                          "AnalyzeData writes the point's spectrum.");
  Creatable<TFFTAnalysis, WFFTAnalysis>(fa);

  auto ta = Class<WTimeAnalysis, WAnalysis>(
      m, "TimeAnalysis", TTimeAnalysis::StaticClassInfo(),
      "A scaled, windowed copy of the point's signal (result_signal).");
  Creatable<TTimeAnalysis, WTimeAnalysis>(ta);
  ta.def_property_readonly("result_signal", [](const WTimeAnalysis& w) {
    const TTImeSignal* s = Self<TTimeAnalysis>(w).ResultSignal();
    return Copy(s->Data(), s->Length());
  });
  auto ac = Class<WAutoCorrAnalysis, WAnalysis>(
      m, "AutoCorrAnalysis", TAutoCorrAnalysis::StaticClassInfo(),
      "The autocorrelation of the point's signal (result_signal).");
  Creatable<TAutoCorrAnalysis, WAutoCorrAnalysis>(ac);
  ac.def_property_readonly("result_signal", [](const WAutoCorrAnalysis& w) {
    const TTImeSignal* s = Self<TAutoCorrAnalysis>(w).ResultSignal();
    return Copy(s->Data(), s->Length());
  });

  auto sv = Class<WSValueAnalysis, WAnalysis>(
      m, "SValueAnalysis", TSValueAnalysis::StaticClassInfo(),
      "The base of the scalar analyses; Value is the result of the last run.");
  sv.def_property_readonly(
      "Value", [](const WSValueAnalysis& w) { return Self<TSValueAnalysis>(w).Value(); });
  auto ma = Class<WMeanAnalysis, WSValueAnalysis>(
      m, "MeanAnalysis", TMeanAnalysis::StaticClassInfo(),
      "The mean of the point's samples; the other scalar analyses reach the point through it.");
  Creatable<TMeanAnalysis, WMeanAnalysis>(ma);
  auto sd = Class<WStdDevAnalysis, WSValueAnalysis>(
      m, "StdDevAnalysis", TStdDevAnalysis::StaticClassInfo(),
      "Standard deviation (n - 1) about its MeanAnalysis's Value.");
  Creatable<TStdDevAnalysis, WStdDevAnalysis>(sd);
  auto ra = Class<WRMSAnalysis, WSValueAnalysis>(
      m, "RMSAnalysis", TRMSAnalysis::StaticClassInfo(),
      "Root mean square of the samples of its MeanAnalysis's point.");
  Creatable<TRMSAnalysis, WRMSAnalysis>(ra);
  auto pa =
      Class<WPEAKAnalysis, WSValueAnalysis>(m, "PEAKAnalysis", TPEAKAnalysis::StaticClassInfo(),
                                            "The larger excursion from the mean to the extremes "
                                            "the last spectrum or time analysis stored.");
  Creatable<TPEAKAnalysis, WPEAKAnalysis>(pa);
  auto ca = Class<WCRESTAnalysis, WSValueAnalysis>(
      m, "CRESTAnalysis", TCRESTAnalysis::StaticClassInfo(),
      "Crest factor |PeakAnalysis.Value / RMSAnalysis.Value| (RMSAnalysis is a StdDevAnalysis).");
  Creatable<TCRESTAnalysis, WCRESTAnalysis>(ca);

  auto ff = Class<WFIRFilterAnalysis, WAnalysis>(
      m, "FIRFilterAnalysis", TFIRFilterAnalysis::StaticClassInfo(),
      "The FIR filter component (settings published by FIRAnalysis): filters its point's signal in "
      "place.");
  ff.def(
        "Initialize",
        [](const WFIRFilterAnalysis& w) { Run([&] { Self<TFIRFilterAnalysis>(w).Initialize(); }); },
        "Designs the filter for the point's timing and restarts the engine's delay line.")
      .def("ApplyChanges",
           [](const WFIRFilterAnalysis& w) {
             Run([&] { Self<TFIRFilterAnalysis>(w).ApplyChanges(); });
           })
      .def("Init",
           [](const WFIRFilterAnalysis& w) { Run([&] { Self<TFIRFilterAnalysis>(w).Init(); }); })
      .def("ReInitialize",
           [](const WFIRFilterAnalysis& w) {
             Run([&] { Self<TFIRFilterAnalysis>(w).ReInitialize(); });
           })
      .def(
          "ProcessData",
          [](const WFIRFilterAnalysis& w) {
            Run([&] { Self<TFIRFilterAnalysis>(w).ProcessData(); });
          },
          "Filters the point's whole signal and writes it back, resampled by UpSample/DownSample "
          "with its level kept; the band is in Hz of the signal, within UpSample times its "
          "Nyquist frequency.")
      .def(
          "ProcessSample",
          [](const WFIRFilterAnalysis& w, float x) {
            return Run([&] { return Self<TFIRFilterAnalysis>(w).ProcessSample(x); });
          },
          "x"_a)
      .def_property(
          "AutoCalculate",
          [](const WFIRFilterAnalysis& w) { return Self<TFIRFilterAnalysis>(w).AutoCalculate(); },
          [](const WFIRFilterAnalysis& w, bool v) {
            Self<TFIRFilterAnalysis>(w).SetAutoCalculate(v);
          })
      .def_property_readonly(
          "Initialized",
          [](const WFIRFilterAnalysis& w) { return Self<TFIRFilterAnalysis>(w).Initialized(); })
      .def_property_readonly(
          "taps",
          [](const WFIRFilterAnalysis& w) {
            const TTImeSignal* s = Self<TFIRFilterAnalysis>(w).Taps();
            return Copy(s->Data(), s->Length());
          },
          "A copy of the designed taps, tap i for delay i.");
  auto fr = Class<WFIRAnalysis, WFIRFilterAnalysis>(
      m, "FIRAnalysis", TFIRAnalysis::StaticClassInfo(), "The FIR filter as placed on a form.");
  Creatable<TFIRAnalysis, WFIRAnalysis>(fr);
  // A band is kept only below the point's Nyquist frequency: without a point
  // it is not stored, which is the component's rule, not a binding failure.

  auto sg = Class<WSignalGeneration, WAnalysis>(
      m, "SignalGeneration", TSignalGeneration::StaticClassInfo(),
      "The signal generator: ProcessData writes one block of SignalType into its point.");
  Creatable<TSignalGeneration, WSignalGeneration>(sg);
  sg.def("ProcessData",
         [](const WSignalGeneration& w) { Run([&] { Self<TSignalGeneration>(w).ProcessData(); }); })
      .def(
          "Initialize",
          [](const WSignalGeneration& w) { Run([&] { Self<TSignalGeneration>(w).Initialize(); }); })
      .def_property_readonly("Counter", [](const WSignalGeneration& w) {
        return Self<TSignalGeneration>(w).Counter();
      });
  auto sgn = Class<WSignal, WSignalGeneration>(m, "Signal", TSignal::StaticClassInfo(),
                                               "The signal generator as placed on a form.");
  Creatable<TSignal, WSignal>(sgn);

  auto al = Class<WAlarm, PyComponent>(
      m, "Alarm", TAlarm::StaticClassInfo(),
      "Grades Value against Warning and Alarm: CalcAlarms sets AlarmLevel.");
  Creatable<TAlarm, WAlarm>(al);
  al.def("CalcAlarms", [](const WAlarm& w) { Run([&] { Self<TAlarm>(w).CalcAlarms(); }); });

  // --- File readers ------------------------------------------------------------
  auto fs = Class<WFileStoring, PyComponent>(
      m, "FileStoring", TFileStoring::StaticClassInfo(),
      "Plays the records of a .dat, .sgl or .bin recording into its point (MPoint).");
  Creatable<TFileStoring, WFileStoring>(fs);
  fs.def_property(
        "FileName", [](const WFileStoring& w) { return Self<TFileStoring>(w).FileName(); },
        [](const WFileStoring& w, const std::string& v) { Self<TFileStoring>(w).SetFileName(v); })
      .def_property(
          "MPoint", [](const WFileStoring& w) { return Wrap(Self<TFileStoring>(w).MPoint()); },
          [](const WFileStoring& w, py::handle v) {
            SetRef(w, "MPoint", v, &TFileStoring::SetMPoint);
          })
      .def_property(
          "Active", [](const WFileStoring& w) { return Self<TFileStoring>(w).Active(); },
          [](const WFileStoring& w, bool v) { Self<TFileStoring>(w).SetActive(v); })
      .def_property(
          "FileRecord", [](const WFileStoring& w) { return Self<TFileStoring>(w).FileRecord(); },
          [](const WFileStoring& w, int32_t v) { Self<TFileStoring>(w).SetFileRecord(v); })
      .def_property(
          "MaxSamples", [](const WFileStoring& w) { return Self<TFileStoring>(w).MaxSamples(); },
          [](const WFileStoring& w, int32_t v) { Self<TFileStoring>(w).SetMaxSamples(v); })
      .def_property_readonly(
          "InputError", [](const WFileStoring& w) { return Self<TFileStoring>(w).InputError(); })
      .def_property_readonly(
          "RecordCount", [](const WFileStoring& w) { return Self<TFileStoring>(w).RecordCount(); })
      .def_property_readonly(
          "PlayedCount", [](const WFileStoring& w) { return Self<TFileStoring>(w).PlayedCount(); })
      .def_property_readonly(
          "PlayedSpan", [](const WFileStoring& w) { return Self<TFileStoring>(w).PlayedSpan(); })
      .def(
          "LoadFile", [](const WFileStoring& w) { Run([&] { Self<TFileStoring>(w).LoadFile(); }); },
          "Reads the file named FileName into the reader.")
      .def(
          "ProcessRecord",
          [](const WFileStoring& w, int32_t k) {
            Run([&] { Self<TFileStoring>(w).ProcessRecord(k); });
          },
          "index"_a, "Puts record index (from 1) into the point, zero-padded to a power of two.");

  auto fl = Class<WFileStoringList, PyComponent>(
      m, "FileStoringList", TFileStoringList::StaticClassInfo(),
      "Readers driven with one record number; the list destroys its readers.");
  Creatable<TFileStoringList, WFileStoringList>(fl);
  fl.def("__len__", [](const WFileStoringList& w) { return Self<TFileStoringList>(w).Count(); })
      .def("__getitem__",
           [](const WFileStoringList& w, py::ssize_t i) {
             TFileStoringList& l = Self<TFileStoringList>(w);
             return Member(w, l.Value(Index(i, l.Count())));
           })
      .def(
          "Add",
          [](const WFileStoringList& w, py::handle item) {
            TFileStoring* r = Arg<TFileStoring>(item, "item");
            Run([&] { Self<TFileStoringList>(w).Add(r); });
            Adopted(w.Link, item);
          },
          "item"_a, "Appends a reader; the list destroys it with itself.")
      .def(
          "AddStorage",
          [](const WFileStoringList& w, py::handle point) {
            TMeasuringPoint* p = Arg<TMeasuringPoint>(point, "point");
            py::object o = Wrap(Run([&] { return Self<TFileStoringList>(w).AddStorage(p); }));
            if (auto l = LinkArg(point)) o.cast<const PyComponent&>().Link->Refs["MPoint"] = l;
            return o;
          },
          "point"_a)
      .def(
          "Delete",
          [](const WFileStoringList& w, int32_t i) {
            TFileStoringList& l = Self<TFileStoringList>(w);
            TFileStoring* item = i >= 0 && i < l.Count() ? l.Value(i) : nullptr;
            Run([&] { l.Delete(i); });
            Released(item);
          },
          "index"_a, "Removes entry index without destroying the reader.")
      .def(
          "ProcessRecord",
          [](const WFileStoringList& w, int32_t k) {
            Run([&] { Self<TFileStoringList>(w).ProcessRecord(k); });
          },
          "index"_a);

  // --- Collections ----------------------------------------------------------------
  auto fft = Class<WFFTList, PyComponent>(
      m, "FFTList", TFFTList::StaticClassInfo(),
      "Spectrum analyses configured and run as one; the list destroys its members.");
  Creatable<TFFTList, WFFTList>(fft);
  fft.def("__len__", [](const WFFTList& w) { return Self<TFFTList>(w).Count(); })
      .def("__getitem__",
           [](const WFFTList& w, py::ssize_t i) {
             TFFTList& l = Self<TFFTList>(w);
             return Member(w, l.Value(Index(i, l.Count())));
           })
      .def(
          "Add",
          [](const WFFTList& w, py::handle item) {
            TAmpltAnalysis* a = Arg<TAmpltAnalysis>(item, "item");
            Run([&] { Self<TFFTList>(w).Add(a); });
            Adopted(w.Link, item);
          },
          "item"_a)
      .def(
          "AddAnalysis",
          [](const WFFTList& w, py::handle point) {
            TSpectrumPoint* p = Arg<TSpectrumPoint>(point, "point");
            py::object o = Wrap(Run([&] { return Self<TFFTList>(w).AddAnalysis(p); }));
            if (auto l = LinkArg(point)) o.cast<const PyComponent&>().Link->Refs["MPoint"] = l;
            return o;
          },
          "point"_a, "Creates an FFTAnalysis of point owned by the list.")
      .def(
          "Delete",
          [](const WFFTList& w, int32_t i) {
            TFFTList& l = Self<TFFTList>(w);
            TComponent* item = i >= 0 && i < l.Count() ? l.Value(i) : nullptr;
            Run([&] { l.Delete(i); });
            Released(item);
          },
          "index"_a)
      .def("AnalyzeData", [](const WFFTList& w) { Run([&] { Self<TFFTList>(w).AnalyzeData(); }); })
      .def(
          "SetWindow",
          [](const WFFTList& w, py::handle v) {
            Self<TFFTList>(w).SetWindow(ParseEnum<TTimeWindow>(v, TimeWindowNames(), "Window"));
          },
          "value"_a)
      .def(
          "SetSpectrumType",
          [](const WFFTList& w, py::handle v) {
            Self<TFFTList>(w).SetSpectrumType(
                ParseEnum<TSpectrumType>(v, SpectrumTypeNames(), "SpectrumType"));
          },
          "value"_a)
      .def(
          "SetAveraging",
          [](const WFFTList& w, py::handle v) {
            Self<TFFTList>(w).SetAveraging(ParseEnum<TAveraging>(v, AveragingNames(), "Averaging"));
          },
          "value"_a)
      .def(
          "SetLogType",
          [](const WFFTList& w, py::handle v) {
            Self<TFFTList>(w).SetLogType(ParseEnum<TLogType>(v, LogTypeNames(), "LogType"));
          },
          "value"_a)
      .def(
          "SetLogdBSpan",
          [](const WFFTList& w, py::handle v) {
            Self<TFFTList>(w).SetLogdBSpan(ParseEnum<TLogDBSpan>(v, LogDBSpanNames(), "LogDBSpan"));
          },
          "value"_a)
      .def(
          "SetScaleFactor", [](const WFFTList& w, float v) { Self<TFFTList>(w).SetScaleFactor(v); },
          "value"_a)
      .def(
          "SetLogarithmic", [](const WFFTList& w, bool v) { Self<TFFTList>(w).SetLogarithmic(v); },
          "value"_a)
      .def(
          "SetDCDump", [](const WFFTList& w, bool v) { Self<TFFTList>(w).SetDCDump(v); }, "value"_a)
      .def(
          "SetExponentialDecay",
          [](const WFFTList& w, int32_t v) { Self<TFFTList>(w).SetExponentialDecay(v); }, "value"_a)
      .def(
          "SetMPoint",
          [](const WFFTList& w, py::handle v) {
            TSpectrumPoint* p = Arg<TSpectrumPoint>(v, "point");
            TFFTList& l = Self<TFFTList>(w);
            l.SetMPoint(p);
            // Each member now refers to the point and keeps it alive.
            for (int i = 0; i < l.Count(); ++i)
              if (TComponent* c = l.Value(i)) {
                auto link = LinkOf(c, false);
                if (auto pl = LinkArg(v))
                  link->Refs["MPoint"] = pl;
                else
                  link->Refs.erase("MPoint");
              }
          },
          "point"_a);

  auto firl =
      Class<WFIRList, PyComponent>(m, "FIRList", TFIRList::StaticClassInfo(),
                                   "FIR filters driven as one; the list destroys its members.");
  Creatable<TFIRList, WFIRList>(firl);
  firl.def("__len__", [](const WFIRList& w) { return Self<TFIRList>(w).Count(); })
      .def("__getitem__",
           [](const WFIRList& w, py::ssize_t i) {
             TFIRList& l = Self<TFIRList>(w);
             return Member(w, l.Value(Index(i, l.Count())));
           })
      .def(
          "Add",
          [](const WFIRList& w, py::handle item) {
            TFIRAnalysis* a = Arg<TFIRAnalysis>(item, "item");
            Run([&] { Self<TFIRList>(w).Add(a); });
            Adopted(w.Link, item);
          },
          "item"_a)
      .def(
          "AddFIR",
          [](const WFIRList& w, py::handle point) {
            TMeasuringPoint* p = Arg<TMeasuringPoint>(point, "point");
            py::object o = Wrap(Run([&] { return Self<TFIRList>(w).AddFIR(p); }));
            if (auto l = LinkArg(point)) o.cast<const PyComponent&>().Link->Refs["MPoint"] = l;
            return o;
          },
          "point"_a)
      .def(
          "Delete",
          [](const WFIRList& w, int32_t i) {
            TFIRList& l = Self<TFIRList>(w);
            TComponent* item = i >= 0 && i < l.Count() ? l.Value(i) : nullptr;
            Run([&] { l.Delete(i); });
            Released(item);
          },
          "index"_a)
      .def("ProcessData", [](const WFIRList& w) { Run([&] { Self<TFIRList>(w).ProcessData(); }); });

  auto sgl = Class<WSignalList, PyComponent>(
      m, "SignalList", TSignalList::StaticClassInfo(),
      "Signal generators driven as one; the list destroys its members.");
  Creatable<TSignalList, WSignalList>(sgl);
  sgl.def("__len__", [](const WSignalList& w) { return Self<TSignalList>(w).Count(); })
      .def("__getitem__",
           [](const WSignalList& w, py::ssize_t i) {
             TSignalList& l = Self<TSignalList>(w);
             return Member(w, l.Value(Index(i, l.Count())));
           })
      .def(
          "Add",
          [](const WSignalList& w, py::handle item) {
            TSignalGeneration* a = Arg<TSignalGeneration>(item, "item");
            Run([&] { Self<TSignalList>(w).Add(a); });
            Adopted(w.Link, item);
          },
          "item"_a)
      .def(
          "AddSignal",
          [](const WSignalList& w, py::handle point) {
            TMeasuringPoint* p = Arg<TMeasuringPoint>(point, "point");
            py::object o = Wrap(Run([&] { return Self<TSignalList>(w).AddSignal(p); }));
            if (auto l = LinkArg(point)) o.cast<const PyComponent&>().Link->Refs["MPoint"] = l;
            return o;
          },
          "point"_a)
      .def(
          "Delete",
          [](const WSignalList& w, int32_t i) {
            TSignalList& l = Self<TSignalList>(w);
            TComponent* item = i >= 0 && i < l.Count() ? l.Value(i) : nullptr;
            Run([&] { l.Delete(i); });
            Released(item);
          },
          "index"_a)
      .def("ProcessData",
           [](const WSignalList& w) { Run([&] { Self<TSignalList>(w).ProcessData(); }); });

  // --- Recordings and forms ------------------------------------------------------
  py::class_<TRecordingWriter>(m, "RecordingWriter", R"doc(
Writes a '.sgl' or '.bin' recording record by record, in the layout the file
readers play; the file appears under its name only on close() (also at the
end of a with block that raised nothing).)doc")
      .def(py::init([](py::handle path) {
             return std::make_unique<TRecordingWriter>(
                 py::str(py::module_::import("os").attr("fspath")(path)).cast<std::string>());
           }),
           "path"_a)
      .def(
          "write",
          [](TRecordingWriter& w, py::handle samples, float span) {
            Float32 a = AsFloat32(samples, "samples");
            if (a.ndim() != 1) throw py::value_error("samples must be 1-D");
            const int32_t n = CheckedLength(a.size(), "samples");
            w.WriteRecord(a.size() > 0 ? a.data() : nullptr, n, span);
          },
          "samples"_a, "span"_a, "Appends one record of the samples covering span seconds.")
      .def(
          "write_point",
          [](TRecordingWriter& w, const WMeasuringPoint& p) {
            w.WriteRecord(Self<TMeasuringPoint>(p));
          },
          "point"_a, "Appends the signal of a measuring point over its SampleTime.")
      .def("close", &TRecordingWriter::Close, "Saves the recording under its name.")
      .def_property_readonly("RecordCount", &TRecordingWriter::RecordCount)
      .def_property_readonly("FileName", &TRecordingWriter::FileName)
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](TRecordingWriter& w, py::handle type, py::handle, py::handle) {
        if (type.is_none()) w.Close();
        return false;
      });

  m.def(
      "_load_setup",
      [](const std::string& path) {
        RegisterFormClasses();
        TComponent* root = Run([&] { return ReadComponentFile(path, nullptr); });
        py::object o = Wrap(root);
        o.cast<const PyComponent&>().Link->PythonOwns = true;
        // References between the components of the form keep their targets
        // alive only through the root, which owns them all.
        return o;
      },
      "path"_a);
  m.def(
      "save_setup",
      [](const PyComponent& root, py::handle path) {
        const std::string p =
            py::str(py::module_::import("os").attr("fspath")(path)).cast<std::string>();
        Run([&] { WriteComponentFile(p, *Alive(root)); });
      },
      "root"_a, "path"_a,
      "Stores root and the components it owns as a form file, as load_setup reads it.");
  m.def("register_form_classes", &RegisterFormClasses,
        "Makes the package's classes known to the form reader (load_setup does it itself).");

  py::list comps;
  for (const char* n :
       {"Component",        "MeasuringPoint",   "SpectrumPoint", "TimePoint",
        "Analysis",         "AmpltAnalysis",    "FFTAnalysis",   "TimeAnalysis",
        "AutoCorrAnalysis", "SValueAnalysis",   "MeanAnalysis",  "StdDevAnalysis",
        "RMSAnalysis",      "PEAKAnalysis",     "CRESTAnalysis", "FIRFilterAnalysis",
        "FIRAnalysis",      "SignalGeneration", "Signal",        "Alarm",
        "FileStoring",      "FileStoringList",  "FFTList",       "FIRList",
        "SignalList",       "RecordingWriter",  "save_setup"})
    comps.append(n);
  m.attr("_components") = comps;
}

}  // namespace vpy
