// The component layer: the package's components as Python objects.
//
// Classes. Each class of the package's class registry, and each of its
// parents, is a Python class made at import from its class information: named
// without the T, a subclass of its parent's class, with one property for each
// published property of the table (enumerations read by value name, written
// by name or ordinal) and a constructor from the table's factory for the
// classes the registry can create. Methods, arrays and results that the table
// does not describe are bound by hand onto the classes so made; a class added
// to the registry needs no binding of its own.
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
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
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

// Declared ahead so that TWatcher can hold a pointer back to the link it reports to; the watcher
// never owns that link.
struct TLink;

// Told by the package when the watched component is destroyed.
class TWatcher : public TComponent {
 public:
  // Created without an owner, so no package owner ever destroys the watcher; it belongs to the
  // link's Watcher pointer and lives no longer than the link.
  explicit TWatcher(TLink* ALink) : TComponent(nullptr), FLink(ALink) {}

 protected:
  // The package calls this with opRemove for each component the watcher was registered on through
  // FreeNotification, when that component is being destroyed.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Back pointer to the link whose Watcher holds this object; the link resets its watcher in its
  // destructor, so the pointer is not used after the link is gone.
  TLink* FLink;
};

// Declared ahead so that TLink can hold a weak pointer to the Python object.
struct PyComponent;

// What Python knows of one living component; shared by its Python object,
// the objects of the components it owns and those that refer to it.
struct TLink {
  // Null once the component is gone, whether Forget ran on the package's notice or the link
  // deleted it itself; Alive turns a null target into ReferenceError for every Python object that
  // shares this link.
  TComponent* Target = nullptr;
  // Decides whether the link's destructor deletes the component. It is true for a component Python
  // created without an owner and for a loaded form's root. Adopted clears it, and Released sets it
  // again.
  bool PythonOwns = false;
  // Holds the owner's link, so the owner's Python side, and the owner itself when Python owns it,
  // outlive every Python object of its owned components.
  std::shared_ptr<TLink> Owner;                        // keeps the owner alive
  // Keyed by property or setter name, so setting the same reference again replaces the held link
  // and setting None drops it.
  std::map<std::string, std::shared_ptr<TLink>> Refs;  // kept by reference properties
  // Weak, so the link does not keep its Python object alive; Wrap uses it to hand back the same
  // object while one exists.
  std::weak_ptr<PyComponent> Wrapper;
  // Registered on Target by LinkOf; through it the package reports Target's destruction.
  std::unique_ptr<TWatcher> Watcher;

  // Deletes Target only when Python owns it and the package has given it no owner; an owned
  // component is left to its owner.
  ~TLink();
  // Unregisters the link and nulls Target; a second call returns at once because Target is already
  // null.
  void Forget();
};

// Maps each component address to its link. The entries are weak, so a link dies with its last
// holder and leaves a stale entry behind. The map is allocated once and never deleted, so it
// outlives any static destructor that may still release links.
std::unordered_map<TComponent*, std::weak_ptr<TLink>>& Links() {
  static auto* links = new std::unordered_map<TComponent*, std::weak_ptr<TLink>>();
  return *links;
}

void TLink::Forget() {
  if (Target == nullptr) return;
  // The entry is erased only when it is stale or belongs to this link, so a newer link registered
  // under the same address is not removed by an older one.
  auto it = Links().find(Target);
  if (it != Links().end() && (it->second.expired() || it->second.lock().get() == this))
    Links().erase(it);
  // From here on every Python object sharing this link raises ReferenceError instead of touching
  // freed memory.
  Target = nullptr;
}

TLink::~TLink() {
  // The target and the decision to delete it are read before Forget nulls Target.
  TComponent* target = Target;
  // A component that gained a package owner after Python created it is not deleted here even if
  // PythonOwns is still set; its owner destroys it.
  const bool destroy = target != nullptr && PythonOwns && target->Owner() == nullptr;
  // Forgotten first, so the free notification that the deletion sends to the watcher finds Target
  // null and does nothing, and the address is free in the map before the memory is released.
  Forget();
  if (destroy) {
    // Catches whatever the destruction reports; the scope's destructor drops those messages, so
    // they never show up in a later call's warnings.
    TMessageScope scope;
    // The exception is swallowed because a throw out of a destructor would end the process.
    try {
      delete target;
    } catch (...) {
    }
  }
  // The watcher goes only after the target is deleted. Then the references and the owner link are
  // released, which may in turn delete the components they kept, the owner last.
  Watcher.reset();
  Refs.clear();
  Owner.reset();
}

void TWatcher::Notification(TComponent* AComponent, TOperation Operation) {
  // Only the watched target's removal counts; any other notification the package sends to the
  // watcher is ignored.
  if (Operation == opRemove && FLink != nullptr && AComponent == FLink->Target) FLink->Forget();
}

// The Python object of a component: its class says which interface it has.
struct PyComponent {
  virtual ~PyComponent() = default;
  // A Python object's link is shared with the links of the components this one owns (as their
  // Owner) and with the links of components that refer to it (in their Refs).
  std::shared_ptr<TLink> Link;
};

std::shared_ptr<TLink> LinkOf(TComponent* C, bool PythonOwns);

// Returns the live link of C when there is one, so the PythonOwns argument applies only to a new
// link. Wrap passes false, so wrapping a component that Python created keeps its flag true.
std::shared_ptr<TLink> LinkOf(TComponent* C, bool PythonOwns) {
  auto it = Links().find(C);
  if (it != Links().end())
    if (auto link = it->second.lock(); link && link->Target == C) return link;
  auto link = std::make_shared<TLink>();
  link->Target = C;
  link->PythonOwns = PythonOwns;
  // The watcher gets the raw link pointer; it is registered on C so that the package's destruction
  // of C clears Target.
  link->Watcher = std::make_unique<TWatcher>(link.get());
  C->FreeNotification(link->Watcher.get());
  // Links the owner chain recursively up to the root, each new link not owned by Python. Example:
  // a point owned by a form owned by a root gives three links, each holding the next.
  if (C->Owner() != nullptr) link->Owner = LinkOf(C->Owner(), false);
  // Overwrites any stale entry for the same address.
  Links()[C] = link;
  return link;
}

// The Python class of each package class, made from its class information.
std::unordered_map<const TClassInfo*, py::object>& PyClasses() {
  // Heap-allocated and never deleted, so the held Python classes are not released during static
  // destruction.
  static auto* c = new std::unordered_map<const TClassInfo*, py::object>();
  return *c;
}

// Hands an existing component to the constructor of its Python class.
struct TAttach {
  // The link of a component that already exists, handed to the constructor that attaches a Python
  // object to it.
  std::shared_ptr<TLink> Link;
};

// The Python object of C (None for null), the same object as long as one exists.
py::object Wrap(TComponent* C) {
  if (C == nullptr) return py::none();
  // A component first met here is not Python's to delete: a new link gets PythonOwns false.
  std::shared_ptr<TLink> link = LinkOf(C, false);
  // The existing Python object is returned, so the same component always gives the same object
  // while one lives.
  if (auto w = link->Wrapper.lock()) return py::cast(w);
  // The nearest class up the chain of parents that Python knows.
  py::object cls;
  // Walks from C's own class up through its parents. TComponent's class is entered in PyClasses by
  // BindComponentBase, so a chain that reaches TComponent always finds at least Component.
  for (const TClassInfo* info = &C->ClassInfo(); info != nullptr && !cls; info = info->Parent)
    if (auto it = PyClasses().find(info); it != PyClasses().end()) cls = it->second;
  // Calling the class with a TAttach selects the attaching __init__ overload, which sets Wrapper
  // and creates nothing.
  return cls(TAttach{link});
}

TComponent* Alive(const PyComponent& W) {
  // A missing link and a destroyed component both give ReferenceError, raised by setting Python's
  // error state and throwing error_already_set.
  if (!W.Link || W.Link->Target == nullptr) {
    PyErr_SetString(PyExc_ReferenceError, "the component has been destroyed");
    throw py::error_already_set();
  }
  return W.Link->Target;
}

template <class T>
T& Self(const PyComponent& W) {
  // The dynamic_cast checks the actual class, so a method taken from one class and called with a
  // component of an unrelated class raises TypeError rather than misusing it.
  T* t = dynamic_cast<T*>(Alive(W));
  if (t == nullptr)
    throw py::type_error("the component is not a " + std::string(T::StaticClassInfo().Name));
  return *t;
}

// A component argument of class T (None: null).
template <class T>
T* Arg(py::handle Object, const char* What) {
  // None stands for a null component, and callers pass the null on to the package.
  if (Object.is_none()) return nullptr;
  // Anything that is not one of the module's component objects is refused before any cast.
  if (!py::isinstance<PyComponent>(Object))
    throw py::type_error(std::string(What) + " must be a component or None");
  const PyComponent& w = Object.cast<const PyComponent&>();
  // Alive runs first, so a destroyed argument raises ReferenceError; a living one of the wrong
  // class gives a TypeError that names both classes.
  T* t = dynamic_cast<T*>(Alive(w));
  if (t == nullptr)
    throw py::type_error(std::string(What) + " must be a " + T::StaticClassInfo().Name +
                         ", not a " + Alive(w)->ClassName());
  return t;
}

std::shared_ptr<TLink> LinkArg(py::handle Object) {
  // Callers check the argument with Arg first, so the cast below meets only None or a component
  // object.
  if (Object.is_none()) return nullptr;
  return Object.cast<const PyComponent&>().Link;
}

// Runs F with the package's messages turned into warnings.
template <class F>
auto Run(F&& Fn) {
  // Marks the queue before Fn runs. If Fn throws, Warn is skipped and the scope's destructor drops
  // the call's messages.
  TMessageScope scope;
  // A void call cannot be stored in a variable, so the two cases are split at compile time.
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
  // Names match without regard to case, either whole or without their first two characters.
  // Example: 'msGreen' is matched by 'msgreen', 'MSGREEN' or 'green'. The first matching name in
  // table order wins.
  if (py::isinstance<py::str>(V)) {
    std::string s = V.cast<std::string>();
    auto lower = [](std::string t) {
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return t;
    };
    const std::string ls = lower(s);
    for (size_t i = 0; i < P.EnumNames.size(); ++i) {
      const std::string n = lower(P.EnumNames[i]);
      // The length check keeps a name of two characters or fewer from matching the empty string
      // through its empty remainder.
      if (n == ls || (n.size() > 2 && n.substr(2) == ls)) return static_cast<int32_t>(i);
    }
    std::string all;
    // The error lists every value name, comma-separated, in ordinal order.
    for (const auto& n : P.EnumNames) all += (all.empty() ? "" : ", ") + n;
    throw py::value_error(P.Name + " has no value '" + s + "'; one of " + all);
  }
  // bool is rejected even though Python's bool is an int, so True cannot pass as ordinal 1.
  if (py::isinstance<py::bool_>(V) || !py::isinstance<py::int_>(V))
    throw py::type_error(P.Name + " takes a value name or an ordinal");
  const long long v = V.cast<long long>();
  // Ordinals run from 0 to the number of names minus one; anything else is a ValueError.
  if (v < 0 || v >= static_cast<long long>(P.EnumNames.size()))
    throw py::value_error(P.Name + ": ordinal out of range");
  return static_cast<int32_t>(v);
}

py::object GetProp(const PyComponent& W, const TPropInfo& P) {
  TComponent* c = Alive(W);
  // The table's getter returns a variant, and each kind below reads the alternative that kind
  // stores.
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
      // An ordinal with no name, such as one outside the table, is returned as a plain int instead
      // of failing.
      if (o >= 0 && o < static_cast<int32_t>(P.EnumNames.size())) return py::str(P.EnumNames[o]);
      return py::int_(o);
    }
    case tkClass:
      return Wrap(std::get<TComponent*>(v));
  }
  // Reached only for a kind not handled above; it reads as None.
  return py::none();
}

void SetProp(const PyComponent& W, const TPropInfo& P, py::handle V) {
  TComponent* c = Alive(W);
  // Read-only is checked before the value is converted, so a wrong type on a read-only property
  // still reports read-only.
  if (P.ReadOnly()) throw py::attribute_error(P.Name + " is read-only");
  TPropValue v;
  switch (P.Kind) {
    case tkInteger: {
      // bool is refused here as it is for ordinals; values outside the 32-bit range raise
      // ValueError instead of wrapping.
      if (py::isinstance<py::bool_>(V) || !py::isinstance<py::int_>(V))
        throw py::type_error(P.Name + " takes an integer");
      const long long x = V.cast<long long>();
      if (x < INT32_MIN || x > INT32_MAX) throw py::value_error(P.Name + " is a 32-bit integer");
      v = static_cast<int32_t>(x);
      break;
    }
    case tkFloat:
      // Any object Python treats as a number passes, except str. The value is narrowed from double
      // to float32, so 0.1 is stored as the nearest float.
      if (py::isinstance<py::str>(V) || PyNumber_Check(V.ptr()) == 0)
        throw py::type_error(P.Name + " takes a number");
      v = static_cast<float>(V.cast<double>());
      break;
    case tkBool:
      // An int is accepted too; it converts to True when it is nonzero.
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
      // The reference must be of the property's declared class or a subclass of it; a property
      // without a declared class takes any component.
      if (ref != nullptr && P.RefClass != nullptr && !ref->ClassInfo().InheritsFrom(P.RefClass()))
        throw py::type_error(P.Name + " must be a " + P.RefClass().Name + ", not a " +
                             ref->ClassName());
      v = ref;
      break;
    }
  }
  // The table's setter runs inside Run, so the package's messages become warnings; if it throws,
  // the reference bookkeeping below is skipped and the old reference stays held.
  Run([&] { P.Set(*c, v); });
  // Only after a successful set does the link hold the new target alive under the property's name;
  // None drops the hold.
  if (P.Kind == tkClass) {
    if (auto l = LinkArg(V))
      W.Link->Refs[P.Name] = l;
    else
      W.Link->Refs.erase(P.Name);
  }
}

const TPropInfo& FindProp(const PyComponent& W, const std::string& Name) {
  // FindProperty searches the class's table; the error names the class the component actually has.
  const TPropInfo* p = Alive(W)->ClassInfo().FindProperty(Name);
  if (p == nullptr)
    throw py::attribute_error(Alive(W)->ClassName() + " publishes no property " + Name);
  return *p;
}

// The Python type of a property, as the stubs show it.
std::string PyType(const TPropInfo& P) {
  switch (P.Kind) {
    case tkInteger:
      return "int";
    case tkFloat:
      return "float";
    case tkBool:
      return "bool";
    case tkString:
      return "str";
    case tkEnumeration: {
      std::string t = "Literal[";
      // Example: names 'a' and 'b' give Literal['a', 'b'].
      for (size_t i = 0; i < P.EnumNames.size(); ++i) t += (i ? ", '" : "'") + P.EnumNames[i] + "'";
      return t + "]";
    }
    case tkClass:
      // The declared class's name loses its leading T; a property without a declared class is
      // typed as Optional[Component].
      return "Optional[" + (P.RefClass ? P.RefClass().Name.substr(1) : std::string("Component")) +
             "]";
  }
  return "Any";
}

// The Python class of Info, its parents' first: a subclass of the parent's
// class, named without the T, with one property for each property of the table.
py::object PyClassOf(py::module_& M, const TClassInfo& Info) {
  // Memoized: each class is made once, and repeated calls return the same Python class.
  if (auto it = PyClasses().find(&Info); it != PyClasses().end()) return it->second;
  // TComponent's class is placed in PyClasses before any class is made, so the recursion stops
  // there; a chain that ends without reaching a known class raises logic_error.
  if (Info.Parent == nullptr)
    throw std::logic_error(Info.Name + " does not descend from TComponent");
  // The parent is made first, so each class subclasses its parent's Python class.
  py::object parent = PyClassOf(M, *Info.Parent);
  py::dict ns;
  ns["__module__"] = M.attr("__name__");
  ns["__doc__"] = "The package class " + Info.Name + ".";
  py::object property = py::module_::import("builtins").attr("property");
  for (const TPropInfo& p : Info.OwnProps) {
    // The lambdas capture the table's own property entry by pointer, so the getter and setter
    // always use that entry.
    const TPropInfo* pp = &p;
    std::string doc = p.Name + ": " + PyType(p) + (p.ReadOnly() ? ", read-only" : "");
    py::cpp_function get([pp](const PyComponent& w) { return GetProp(w, *pp); });
    // A read-only property gets no setter, so assigning it from Python raises AttributeError from
    // property itself.
    py::object set = py::none();
    if (!p.ReadOnly())
      set = py::cpp_function([pp](const PyComponent& w, py::handle v) { SetProp(w, *pp, v); });
    ns[p.Name.c_str()] = property(get, set, py::none(), doc);
  }
  std::string name = Info.Name.substr(1);
  // Calls the parent's metaclass like type(name, bases, namespace), so the new class keeps
  // pybind11's instance layout and inherits Component's __init__ overloads.
  py::object cls = py::type::of(parent)(name, py::make_tuple(parent), ns);
  // The class becomes a module attribute under its name without the T.
  M.attr(name.c_str()) = cls;
  PyClasses()[&Info] = cls;
  return cls;
}

// The package class whose Python class T is or derives from.
const TClassInfo* ClassOfType(py::handle T) {
  // Walks the MRO from the most derived class and returns the first class made from the table, so
  // a Python subclass of a made class maps to that class's table.
  for (py::handle base : T.attr("__mro__"))
    for (const auto& [info, cls] : PyClasses())
      if (cls.is(base)) return info;
  return nullptr;
}

// Methods and properties bound by hand onto a class made from the table.
struct TPyClass {
  py::object Cls;

  // Builds the function the way pybind11's class_::def does (name, is_method, sibling) and then
  // sets it on the made class, which is not a py::class_ and has no def of its own.
  template <class F, class... Extra>
  TPyClass& def(const char* Name, F&& Fn, const Extra&... Ex) {
    py::cpp_function f(std::forward<F>(Fn), py::name(Name), py::is_method(Cls),
                       py::sibling(py::getattr(Cls, Name, py::none())), Ex...);
    py::setattr(Cls, Name, f);
    return *this;
  }
  template <class G, class S>
  TPyClass& def_property(const char* Name, G&& Get, S&& Set, const char* Doc = "") {
    // A plain Python property whose getter and setter are the given functions.
    py::setattr(Cls, Name,
                py::module_::import("builtins")
                    .attr("property")(py::cpp_function(std::forward<G>(Get)),
                                      py::cpp_function(std::forward<S>(Set)), py::none(), Doc));
    return *this;
  }
  template <class G>
  TPyClass& def_property_readonly(const char* Name, G&& Get, const char* Doc = "") {
    // Without a setter, so assignment raises AttributeError.
    py::setattr(
        Cls, Name,
        py::module_::import("builtins")
            .attr("property")(py::cpp_function(std::forward<G>(Get)), py::none(), py::none(), Doc));
    return *this;
  }
};

TPyClass Class(py::module_& M, const TClassInfo& Info, const char* Doc) {
  // Makes the class when the registry did not, then replaces the generic docstring with Doc.
  py::object cls = PyClassOf(M, Info);
  cls.attr("__doc__") = Doc;
  return {cls};
}

Float32 Copy(const float* Data, int32_t Count) {
  // A null buffer or a count of zero or less gives an empty array.
  if (Data == nullptr || Count <= 0) return Float32(0);
  // The array owns a copy of the Count floats, so later runs of the package do not change what
  // Python holds.
  return Float32(Count, Data);
}

// A copy of a spectrum's levels, one a line.
Float32 Levels(const TSpectrum* S) {
  // The copy holds as many levels as the spectrum's Length reports.
  return Copy(S->Amplt(), S->Length());
}

// A reference set through a method rather than a published property.
template <class T, class R>
void SetRef(const PyComponent& W, const char* Key, py::handle V, void (T::*Setter)(R*)) {
  // The argument is checked before the component is, so a bad argument fails before any change is
  // made.
  R* r = Arg<R>(V, Key);
  T& t = Self<T>(W);
  // The reference is kept only after the setter returns without throwing, under the same Key that
  // Refs uses for the published property of that name.
  Run([&] { (t.*Setter)(r); });
  if (auto l = LinkArg(V))
    W.Link->Refs[Key] = l;
  else
    W.Link->Refs.erase(Key);
}

// A member now held by Collection: it goes with the collection.
void Adopted(const std::shared_ptr<TLink>& Collection, py::handle Item) {
  // None adds nothing, so there is nothing to adopt.
  if (Item.is_none()) return;
  std::shared_ptr<TLink> l = Item.cast<const PyComponent&>().Link;
  // Only a member the package has given no owner changes hands: Python stops deleting it, and its
  // link holds the collection, which then outlives the member's Python object.
  if (l->Target != nullptr && l->Target->Owner() == nullptr) {
    l->PythonOwns = false;
    l->Owner = Collection;
  }
}

// A member that left Collection without an owner of its own is Python's again.
void Released(TComponent* Item) {
  // A member that has gained a package owner, or that Python never wrapped, is left as it is.
  if (Item == nullptr || Item->Owner() != nullptr) return;
  auto it = Links().find(Item);
  if (it == Links().end()) return;
  if (auto l = it->second.lock()) {
    // With no owner, Python deletes the member again when its last reference goes.
    l->PythonOwns = true;
    l->Owner.reset();
  }
}

// A member read out of a collection keeps the collection alive when nothing
// else owns it.
py::object Member(const PyComponent& Collection, TComponent* Item) {
  py::object o = Wrap(Item);
  // A member without a package owner that Python does not own gets the collection as its link's
  // owner. The collection then outlives the member's Python object. An owner the link already
  // holds is not replaced.
  if (Item != nullptr && Item->Owner() == nullptr) {
    auto& l = o.cast<const PyComponent&>().Link;
    if (!l->PythonOwns && !l->Owner) l->Owner = Collection.Link;
  }
  return o;
}

int32_t Index(py::ssize_t I, int32_t Count) {
  // Negative indices count from the end. Example: with Count 3, -1 becomes 2, and -4 becomes -1
  // and raises IndexError.
  if (I < 0) I += Count;
  if (I < 0 || I >= Count) throw py::index_error("index out of range");
  return static_cast<int32_t>(I);
}

// The methods every collection has: len, indexing, Add, the Add... that
// creates a member for a point, and Delete. A member goes with the list; one
// deleted from it without an owner of its own is Python's again.
template <class L, class Item, class Point, class Made>
TPyClass& ListMethods(TPyClass& Cls, const char* AddName, Made* (L::*AddFor)(Point*)) {
  using namespace pybind11::literals;
  return Cls.def("__len__", [](const PyComponent& w) { return Self<L>(w).Count(); })
      .def("__getitem__",
           [](const PyComponent& w, py::ssize_t i) {
             // The index is checked against the list's Count before Value is asked for the member.
             L& l = Self<L>(w);
             return Member(w, l.Value(Index(i, l.Count())));
           })
      .def(
          "Add",
          [](const PyComponent& w, py::handle item) {
            // The item is checked before the list, and a None item reaches Add as a null member.
            Item* a = Arg<Item>(item, "item");
            Run([&] { Self<L>(w).Add(a); });
            // Adopted runs after Add succeeds, so a failed Add leaves the item Python's.
            Adopted(w.Link, item);
          },
          "item"_a, "Appends a member; the list destroys it with itself.")
      .def(
          AddName,
          [AddFor](const PyComponent& w, py::handle point) {
            Point* p = Arg<Point>(point, "point");
            // The member is created inside Run, then wrapped; its link is not Python's, because
            // the list owns it.
            py::object o = Wrap(Run([&] { return (Self<L>(w).*AddFor)(p); }));
            // The new member's link holds the point under the same MPoint key that the reader's
            // MPoint setter uses.
            if (auto l = LinkArg(point)) o.cast<const PyComponent&>().Link->Refs["MPoint"] = l;
            return o;
          },
          "point"_a, "Creates a member for point, owned by the list.")
      .def(
          "Delete",
          [](const PyComponent& w, int32_t i) {
            L& l = Self<L>(w);
            // The member is read before Delete removes the entry; an index out of range goes to
            // Delete unchanged and gives a null, which Released ignores.
            TComponent* item = i >= 0 && i < l.Count() ? l.Value(i) : nullptr;
            Run([&] { l.Delete(i); });
            // Released runs only after Delete returns without throwing.
            Released(item);
          },
          "index"_a, "Removes entry index without destroying the member.");
}

// The name of an enumeration value; the ordinal itself when it has none.
py::object EnumName(int32_t Ordinal, const std::vector<std::string>& Names) {
  // Same rule as GetProp: an ordinal without a name is returned as an int.
  if (Ordinal >= 0 && Ordinal < static_cast<int32_t>(Names.size())) return py::str(Names[Ordinal]);
  return py::int_(Ordinal);
}

// A read-only value of T as Python reads it: plain, or an enumeration by name.
template <class T, class R>
auto Getter(R (T::*Get)() const) {
  // Self checks the component's class on each read.
  return [Get](const PyComponent& w) { return (Self<T>(w).*Get)(); };
}
template <class T, class E>
auto EnumGetter(E (T::*Get)() const, const std::vector<std::string>& (*Names)()) {
  // Names is called on each read, and the ordinal is turned into its name by EnumName.
  return [Get, Names](const PyComponent& w) { return EnumName((Self<T>(w).*Get)(), Names()); };
}

template <class T>
T ParseEnum(py::handle V, const std::vector<std::string>& Names, const char* What) {
  // A temporary property entry lends EnumOrdinal its matching rules and its error messages, which
  // then name What.
  TPropInfo p;
  p.Name = What;
  p.EnumNames = Names;
  return static_cast<T>(EnumOrdinal(p, V));
}

// ---------------------------------------------------------------------------
// The Python classes

void RegisterFormClasses() {
  // The static initializer runs the registration once per process, even if the function is called
  // again from load_setup or register_form_classes.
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

using namespace pybind11::literals;

// The base class Component and every class of the registry, made from its table.
void BindComponentBase(py::module_& m) {
  // Held by shared_ptr so that the holder is the very object the link's Wrapper points to weakly.
  py::class_<PyComponent, std::shared_ptr<PyComponent>> comp(m, "Component", R"doc(
A component of the package. Created without an owner it belongs to its Python
object; with an owner (owner=...) the owner destroys it, and the Python object
keeps the owner alive. A component the package destroyed (its owner or
collection went) raises ReferenceError when used.)doc");
  // Registered so that the TAttach that Wrap passes can travel through a Python call to the class.
  py::class_<TAttach>(m, "_Attach");
  // Wrap hands over a component that exists already; otherwise the class's
  // factory in the table creates one (owner=None leaves it to Python).
  comp.def(
          "__init__",
          [](py::detail::value_and_holder& v_h, const TAttach& A) {
            // The new object and the existing link point at each other before pybind11 installs
            // the holder.
            auto w = std::make_shared<PyComponent>();
            w->Link = A.Link;
            A.Link->Wrapper = w;
            // Installs w as the instance's holder, as a new-style pybind11 constructor does.
            py::detail::initimpl::construct<decltype(comp)>(v_h, std::move(w), false);
          },
          py::detail::is_new_style_constructor())
      .def(
          "__init__",
          [](py::detail::value_and_holder& v_h, py::handle Owner, const std::string& Name) {
            // The Python type actually being created, which may be any made class or a Python
            // subclass of one.
            py::handle type(reinterpret_cast<PyObject*>(Py_TYPE(v_h.inst)));
            const TClassInfo* info = ClassOfType(type);
            // Creation is refused for a class without a factory, and for one whose name the
            // registry maps to another class table; these are the same tests _class_table uses for
            // creatable.
            if (info == nullptr || !info->Factory || GetClass(info->Name) != info)
              throw py::type_error(type.attr("__name__").cast<std::string>() +
                                   " is a base class and cannot be created");
            // The owner is checked before the factory runs, so a bad owner creates nothing.
            TComponent* owner = Arg<TComponent>(Owner, "owner");
            auto w = std::make_shared<PyComponent>();
            TComponent* t = info->Factory(owner);
            // Python owns the component only when it was created without an owner.
            w->Link = LinkOf(t, owner == nullptr);
            w->Link->Wrapper = w;
            // An empty name leaves the component unnamed, so SetName is not called.
            if (!Name.empty()) {
              try {
                Run([&] { t->SetName(Name); });
              } catch (...) {
                // When naming fails, the component is made Python's and taken from its owner. Then
                // w, the last holder of the link, goes out of scope during the rethrow and the
                // link's destructor deletes it.
                w->Link->PythonOwns = true;
                if (owner != nullptr) t->ChangeOwner(nullptr);
                throw;
              }
            }
            py::detail::initimpl::construct<decltype(comp)>(v_h, std::move(w), false);
          },
          py::detail::is_new_style_constructor(), "owner"_a = py::none(), "name"_a = "")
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
            // Each owned component is wrapped with Wrap, so one already seen from Python comes
            // back as the same object.
            TComponent* c = Alive(w);
            py::list out;
            for (int i = 0; i < c->ComponentCount(); ++i) out.append(Wrap(c->Components(i)));
            return out;
          },
          "The components this one owns, in ownership order.")
      .def(
          "FindComponent",
          [](const PyComponent& w, const std::string& n) {
            // Not found gives a null, which Wrap turns into None.
            return Wrap(Alive(w)->FindComponent(n));
          },
          "name"_a, "The owned component of that name (any case), or None.")
      .def(
          "property_names",
          [](const PyComponent& w) {
            std::vector<std::string> out;
            // Lists every property the class's table publishes, inherited ones included.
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
        // A destroyed component gets a fixed text instead of ReferenceError, so repr never raises.
        if (!w.Link || w.Link->Target == nullptr) return std::string("<destroyed component>");
        TComponent* c = w.Link->Target;
        // Example: a component of class TAlarm named A1 reads <TAlarm A1>; without a name it reads
        // <TAlarm>.
        return "<" + c->ClassName() + (c->Name().empty() ? "" : " " + c->Name()) + ">";
      });

  // Every class of the registry, with its parents, from its table.
  PyClasses()[&TComponent::StaticClassInfo()] = comp;
  // The form classes are registered before the registry is listed, so they get Python classes too.
  RegisterFormClasses();
  for (const TClassInfo* info : RegisteredClasses()) PyClassOf(m, *info);
  m.def(
      "_registered_classes",
      [] {
        std::vector<std::string> out;
        for (const TClassInfo* info : RegisteredClasses()) out.push_back(info->Name);
        return out;
      },
      "The names of the classes the package's class registry can create.");
  m.def(
      "_class_table",
      [] {
        py::list out;
        // A parent shared by several registered classes is listed again for each of them.
        for (const TClassInfo* info : RegisteredClasses()) {
          // Parents first, each once.
          std::vector<const TClassInfo*> chain;
          // Inserting at the front puts parents first. The walk stops before TComponent, so every
          // listed class has a parent whose name can be read.
          for (const TClassInfo* c = info; c != nullptr && c != &TComponent::StaticClassInfo();
               c = c->Parent)
            chain.insert(chain.begin(), c);
          for (const TClassInfo* c : chain) {
            py::list props;
            for (const TPropInfo& p : c->OwnProps)
              props.append(py::make_tuple(p.Name, PyType(p), p.ReadOnly()));
            // The last field is true when the class can be created from Python, by the same test
            // as Component's constructor.
            out.append(py::make_tuple(c->Name, c->Parent->Name, props,
                                      c->Factory && GetClass(c->Name) == c));
          }
        }
        return out;
      },
      "(class, parent, [(property, Python type, read-only)], creatable) of every registered "
      "class and its parents, parents first.");

  // What each class without hand-bound methods is for.
  for (const auto& [info, doc] : std::initializer_list<std::pair<const TClassInfo*, const char*>>{
           {&TSklopAnaliz::StaticClassInfo(), "A list of analyses with host display objects."},
           {&TEvents::StaticClassInfo(), "The base of event detection."},
           {&TAmpltEvent::StaticClassInfo(), "Amplitude events: reserved, detects nothing."},
           {&TMomentAnalysis::StaticClassInfo(),
            "The base of the moment analyses: population moments about MeanAnalysis's Value."},
           {&TKurtosisAnalysis::StaticClassInfo(),
            "Excess kurtosis m4 / m2^2 - 3 (0 for Gaussian noise, -1.5 for a sine)."},
           {&TSkewnessAnalysis::StaticClassInfo(), "Skewness m3 / m2^1.5."},
           {&TBandAnalysis::StaticClassInfo(),
            "Value is the band RMS of the spectrum the linked Welch (or else spectrum) analysis "
            "last computed (run that first), integrated Integration times."},
           {&TStorings::StaticClassInfo(), "The base of the file readers."}})
    PyClassOf(m, *info).attr("__doc__") = doc;
}

// Methods of the measuring points that the table cannot describe.
void BindMeasuringPoints(py::module_& m) {
  auto mp = Class(
      m, TMeasuringPoint::StaticClassInfo(),
      "One sensor channel: a time signal of Length samples over SampleTime (the whole span).");
  mp.def_property(
        "time_signal",
        [](const PyComponent& w) {
          // The signal is copied each time it is read, so changing the returned array does not
          // change the point.
          const TTImeSignal* s = Self<TMeasuringPoint>(w).TimeSignal();
          return Copy(s->Data(), s->Length());
        },
        [](const PyComponent& w, py::handle v) {
          // Conversion comes first, so an array that cannot be float32 raises TypeError before any
          // sample is written.
          Float32 a = AsFloat32(v, "time_signal");
          TTImeSignal* s = Self<TMeasuringPoint>(w).TimeSignal();
          // A null buffer means the point has no samples allocated yet, hence the hint to set
          // Length and SampleTime first.
          if (a.ndim() != 1 || a.size() > s->Length() || s->Data() == nullptr)
            throw py::value_error(
                "time_signal takes at most Length samples (1-D); set Length and SampleTime first");
          std::memcpy(s->Data(), a.data(), a.size() * sizeof(float));
          // Samples past the written ones are zeroed. Example: with Length 8 and five values
          // given, the last three samples become 0.0.
          std::fill(s->Data() + a.size(), s->Data() + s->Length(), 0.0f);
        },
        "A copy of the samples (float32); assigning writes them and zeroes the rest.")
      .def_property_readonly(
          "signal_range",
          [](const PyComponent& w) {
            const TTImeSignal* s = Self<TMeasuringPoint>(w).TimeSignal();
            // The extremes are read as stored, with no new pass over the signal.
            return py::make_tuple(s->MinValue(), s->MaxValue());
          },
          "(MinValue, MaxValue) of the time signal, as the last analysis left them.")
      .def_property_readonly("SampleFrequency",
                             [](const PyComponent& w) {
                               return Self<TMeasuringPoint>(w).TimeSignal()->SampleFrequency();
                             })
      .def("ApplyTimingChanges", [](const PyComponent& w) {
        // Run turns the package's messages from the timing change into warnings.
        Run([&] { Self<TMeasuringPoint>(w).ApplyTimingChanges(); });
      });

  auto sp = Class(m, TSpectrumPoint::StaticClassInfo(),
                  "A measuring point with a spectrum; Length is rounded up to a power of two.");
  sp.def_property_readonly(
        "amplitudes",
        [](const PyComponent& w) { return Levels(Self<TSpectrumPoint>(w).Spectrum()); },
        "A copy of the spectrum's levels (Length / 2 lines).")
      .def_property_readonly(
          "phases",
          [](const PyComponent& w) {
            const TSpectrum* s = Self<TSpectrumPoint>(w).Spectrum();
            return Copy(s->Phase(), s->Length());
          },
          "A copy of the spectrum's phases in degrees.")
      .def_property_readonly(
          "frequencies",
          [](const PyComponent& w) {
            const TSpectrum* s = Self<TSpectrumPoint>(w).Spectrum();
            // One frequency for each of the spectrum's Length lines, computed in double and
            // narrowed to float32.
            Float32 f(s->Length());
            for (int32_t k = 0; k < s->Length(); ++k)
              f.mutable_data()[k] =
                  static_cast<float>(static_cast<double>(k) * s->MaxX() / s->Length());
            return f;
          },
          "Frequency of each line: k * MaxX / lines.")
      .def_property_readonly("spectrum_range", [](const PyComponent& w) {
        const TSpectrum* s = Self<TSpectrumPoint>(w).Spectrum();
        // The spectrum's extremes, read as stored.
        return py::make_tuple(s->MinValue(), s->MaxValue());
      });

  auto tp = Class(m, TTimePoint::StaticClassInfo(),
                  "A measuring point with a time signal only; Length is kept as given.");
}

// Methods and results of the analyses, filters, generators and alarms.
void BindAnalyses(py::module_& m) {
  // The analysis classes below bind only what the table cannot describe; their published settings
  // come from the table.
  auto an = Class(m, TAnalysis::StaticClassInfo(),
                  "The base of the analyses: AnalyzeData runs one analysis of the current data.");
  an.def(
      "AnalyzeData", [](const PyComponent& w) { Run([&] { Self<TAnalysis>(w).AnalyzeData(); }); },
      "Runs the analysis once.");

  auto aa = Class(m, TAmpltAnalysis::StaticClassInfo(),
                  "The spectrum analysis (settings published by FFTAnalysis).");
  // These setters call the package directly and not through Run, so any message they raise waits
  // in the queue for the next scope.
  aa.def_property(
        "AveragedSpectrum",
        [](const PyComponent& w) { return Self<TAmpltAnalysis>(w).AveragedSpectrum(); },
        [](const PyComponent& w, uint32_t v) { Self<TAmpltAnalysis>(w).SetAveragedSpectrum(v); },
        "Spectra in the running average; 0 restarts it.")
      .def_property(
          "RecordLength",
          [](const PyComponent& w) { return Self<TAmpltAnalysis>(w).RecordLength(); },
          [](const PyComponent& w, int32_t v) { Self<TAmpltAnalysis>(w).SetRecordLength(v); },
          "The record's own samples at the start of the point's signal (0: all of it); the "
          "window spans them and the levels are corrected for the padding after them.")
      .def_property(
          "AutoCalculate",
          [](const PyComponent& w) { return Self<TAmpltAnalysis>(w).AutoCalculate(); },
          [](const PyComponent& w, bool v) { Self<TAmpltAnalysis>(w).SetAutoCalculate(v); })
      .def_property_readonly("DBSpan",
                             [](const PyComponent& w) { return Self<TAmpltAnalysis>(w).DBSpan(); });
  auto fa = Class(m, TFFTAnalysis::StaticClassInfo(),
                  "The spectrum analysis of a SpectrumPoint (MPoint): "
                  "AnalyzeData writes the point's spectrum.");

  auto ta = Class(m, TTimeAnalysis::StaticClassInfo(),
                  "A scaled, windowed copy of the point's signal (result_signal).");
  // The result is copied each time it is read.
  ta.def_property_readonly("result_signal", [](const PyComponent& w) {
    const TTImeSignal* s = Self<TTimeAnalysis>(w).ResultSignal();
    return Copy(s->Data(), s->Length());
  });
  auto ac = Class(m, TAutoCorrAnalysis::StaticClassInfo(),
                  "The autocorrelation of the point's signal (result_signal).");
  ac.def_property_readonly("result_signal", [](const PyComponent& w) {
    const TTImeSignal* s = Self<TAutoCorrAnalysis>(w).ResultSignal();
    return Copy(s->Data(), s->Length());
  });

  auto sv = Class(m, TSValueAnalysis::StaticClassInfo(),
                  "The base of the scalar analyses; Value is the result of the last run.");
  sv.def_property_readonly("Value",
                           [](const PyComponent& w) { return Self<TSValueAnalysis>(w).Value(); });
  // For these scalar analyses only the docstring is set; Value comes from the ScalarValue binding
  // on their base class.
  auto ma = Class(
      m, TMeanAnalysis::StaticClassInfo(),
      "The mean of the point's samples; the other scalar analyses reach the point through it.");
  auto sd = Class(m, TStdDevAnalysis::StaticClassInfo(),
                  "Standard deviation (n - 1) about its MeanAnalysis's Value.");
  auto ra = Class(m, TRMSAnalysis::StaticClassInfo(),
                  "Root mean square of the samples of its MeanAnalysis's point.");
  auto pa = Class(m, TPEAKAnalysis::StaticClassInfo(),
                  "The larger excursion from the mean to the extremes "
                  "the last spectrum or time analysis stored.");
  auto ca = Class(
      m, TCRESTAnalysis::StaticClassInfo(),
      "Crest factor |PeakAnalysis.Value / RMSAnalysis.Value| (RMSAnalysis is a StdDevAnalysis).");

  auto ff = Class(
      m, TFIRFilterAnalysis::StaticClassInfo(),
      "The FIR filter component (settings published by FIRAnalysis): filters its point's signal in "
      "place.");
  // Each filter method runs inside Run, so the package's messages become warnings.
  ff.def(
        "Initialize",
        [](const PyComponent& w) { Run([&] { Self<TFIRFilterAnalysis>(w).Initialize(); }); },
        "Designs the filter for the point's timing and restarts the engine's delay line.")
      .def("ApplyChanges",
           [](const PyComponent& w) { Run([&] { Self<TFIRFilterAnalysis>(w).ApplyChanges(); }); })
      .def("Init", [](const PyComponent& w) { Run([&] { Self<TFIRFilterAnalysis>(w).Init(); }); })
      .def("ReInitialize",
           [](const PyComponent& w) { Run([&] { Self<TFIRFilterAnalysis>(w).ReInitialize(); }); })
      .def(
          "ProcessData",
          [](const PyComponent& w) { Run([&] { Self<TFIRFilterAnalysis>(w).ProcessData(); }); },
          "Filters the point's whole signal and writes it back, resampled by UpSample/DownSample "
          "with its level kept; the band is in Hz of the signal, within UpSample times its "
          "Nyquist frequency.")
      .def(
          "ProcessSample",
          [](const PyComponent& w, float x) {
            // The filtered sample is returned through Run, after the call's messages have been
            // turned into warnings.
            return Run([&] { return Self<TFIRFilterAnalysis>(w).ProcessSample(x); });
          },
          "x"_a)
      .def_property(
          "AutoCalculate",
          [](const PyComponent& w) { return Self<TFIRFilterAnalysis>(w).AutoCalculate(); },
          [](const PyComponent& w, bool v) { Self<TFIRFilterAnalysis>(w).SetAutoCalculate(v); })
      .def_property_readonly(
          "Initialized",
          [](const PyComponent& w) { return Self<TFIRFilterAnalysis>(w).Initialized(); })
      .def_property_readonly(
          "taps",
          [](const PyComponent& w) {
            // The taps are copied each time they are read; tap i is the coefficient for delay i.
            const TTImeSignal* s = Self<TFIRFilterAnalysis>(w).Taps();
            return Copy(s->Data(), s->Length());
          },
          "A copy of the designed taps, tap i for delay i.");
  auto fr = Class(m, TFIRAnalysis::StaticClassInfo(), "The FIR filter as placed on a form.");
  // A band is kept only below the point's Nyquist frequency: without a point
  // it is not stored, which is the component's rule, not a binding failure.

  auto sg =
      Class(m, TSignalGeneration::StaticClassInfo(),
            "The signal generator: ProcessData writes one block of SignalType into its point.");
  // The generator's methods also run inside Run.
  sg.def("ProcessData",
         [](const PyComponent& w) { Run([&] { Self<TSignalGeneration>(w).ProcessData(); }); })
      .def("Initialize",
           [](const PyComponent& w) { Run([&] { Self<TSignalGeneration>(w).Initialize(); }); })
      .def_property_readonly(
          "Counter", [](const PyComponent& w) { return Self<TSignalGeneration>(w).Counter(); });
  auto sgn = Class(m, TSignal::StaticClassInfo(), "The signal generator as placed on a form.");

  auto al = Class(m, TAlarm::StaticClassInfo(),
                  "Grades Value against Warning and Alarm: CalcAlarms sets AlarmLevel.");
  // CalcAlarms runs inside Run; the resulting AlarmLevel is read through the table's property.
  al.def("CalcAlarms", [](const PyComponent& w) { Run([&] { Self<TAlarm>(w).CalcAlarms(); }); });
}

// The file readers and their list.
void BindFileReaders(py::module_& m) {
  auto fs = Class(m, TFileStoring::StaticClassInfo(),
                  "Plays the records of a .dat, .sgl or .bin recording into its point (MPoint).");
  // FileName and the other plain setters here call the package directly, outside Run.
  fs.def_property(
        "FileName", [](const PyComponent& w) { return Self<TFileStoring>(w).FileName(); },
        [](const PyComponent& w, const std::string& v) { Self<TFileStoring>(w).SetFileName(v); })
      .def_property(
          "MPoint", [](const PyComponent& w) { return Wrap(Self<TFileStoring>(w).MPoint()); },
          [](const PyComponent& w, py::handle v) {
            // SetRef keeps the point alive from the reader's link under the MPoint key that
            // AddStorage also uses.
            SetRef(w, "MPoint", v, &TFileStoring::SetMPoint);
          })
      .def_property(
          "Active", [](const PyComponent& w) { return Self<TFileStoring>(w).Active(); },
          [](const PyComponent& w, bool v) { Self<TFileStoring>(w).SetActive(v); })
      .def_property(
          "FileRecord", [](const PyComponent& w) { return Self<TFileStoring>(w).FileRecord(); },
          [](const PyComponent& w, int32_t v) { Self<TFileStoring>(w).SetFileRecord(v); })
      .def_property(
          "MaxSamples", [](const PyComponent& w) { return Self<TFileStoring>(w).MaxSamples(); },
          [](const PyComponent& w, int32_t v) { Self<TFileStoring>(w).SetMaxSamples(v); })
      .def_property_readonly(
          "InputError", [](const PyComponent& w) { return Self<TFileStoring>(w).InputError(); })
      .def_property_readonly(
          "RecordCount", [](const PyComponent& w) { return Self<TFileStoring>(w).RecordCount(); })
      .def_property_readonly(
          "PlayedCount", [](const PyComponent& w) { return Self<TFileStoring>(w).PlayedCount(); })
      .def_property_readonly(
          "PlayedSpan", [](const PyComponent& w) { return Self<TFileStoring>(w).PlayedSpan(); })
      .def(
          "LoadFile", [](const PyComponent& w) { Run([&] { Self<TFileStoring>(w).LoadFile(); }); },
          "Reads the file named FileName into the reader.")
      .def(
          "ProcessRecord",
          [](const PyComponent& w, int32_t k) {
            // Records are counted from 1, as the docstring says.
            Run([&] { Self<TFileStoring>(w).ProcessRecord(k); });
          },
          "index"_a, "Puts record index (from 1) into the point, zero-padded to a power of two.");

  auto fl = Class(m, TFileStoringList::StaticClassInfo(),
                  "Readers driven with one record number; the list destroys its readers.");
  // The list gets len, indexing, Add, AddStorage and Delete from ListMethods; AddStorage creates a
  // reader for a measuring point.
  ListMethods<TFileStoringList, TFileStoring, TMeasuringPoint>(fl, "AddStorage",
                                                               &TFileStoringList::AddStorage)
      .def(
          "ProcessRecord",
          [](const PyComponent& w, int32_t k) {
            // One record number drives every reader of the list.
            Run([&] { Self<TFileStoringList>(w).ProcessRecord(k); });
          },
          "index"_a);
}

// The collections of analyses, filters and generators.
void BindCollections(py::module_& m) {
  auto fft = Class(m, TFFTList::StaticClassInfo(),
                   "Spectrum analyses configured and run as one; the list destroys its members.");
  // AddAnalysis creates a spectrum analysis for a spectrum point.
  ListMethods<TFFTList, TAmpltAnalysis, TSpectrumPoint>(fft, "AddAnalysis", &TFFTList::AddAnalysis)
      .def("AnalyzeData",
           [](const PyComponent& w) { Run([&] { Self<TFFTList>(w).AnalyzeData(); }); })
      .def(
          "SetWindow",
          [](const PyComponent& w, py::handle v) {
            // Like the enumerations of published properties, the window takes a value name with or
            // without its prefix, or an ordinal.
            Self<TFFTList>(w).SetWindow(ParseEnum<TTimeWindow>(v, TimeWindowNames(), "Window"));
          },
          "value"_a)
      .def(
          "SetSpectrumType",
          [](const PyComponent& w, py::handle v) {
            Self<TFFTList>(w).SetSpectrumType(
                ParseEnum<TSpectrumType>(v, SpectrumTypeNames(), "SpectrumType"));
          },
          "value"_a)
      .def(
          "SetAveraging",
          [](const PyComponent& w, py::handle v) {
            Self<TFFTList>(w).SetAveraging(ParseEnum<TAveraging>(v, AveragingNames(), "Averaging"));
          },
          "value"_a)
      .def(
          "SetLogType",
          [](const PyComponent& w, py::handle v) {
            Self<TFFTList>(w).SetLogType(ParseEnum<TLogType>(v, LogTypeNames(), "LogType"));
          },
          "value"_a)
      .def(
          "SetLogdBSpan",
          [](const PyComponent& w, py::handle v) {
            Self<TFFTList>(w).SetLogdBSpan(ParseEnum<TLogDBSpan>(v, LogDBSpanNames(), "LogDBSpan"));
          },
          "value"_a)
      .def(
          "SetScaleFactor",
          [](const PyComponent& w, float v) { Self<TFFTList>(w).SetScaleFactor(v); }, "value"_a)
      .def(
          "SetLogarithmic",
          [](const PyComponent& w, bool v) { Self<TFFTList>(w).SetLogarithmic(v); }, "value"_a)
      .def(
          "SetDCDump", [](const PyComponent& w, bool v) { Self<TFFTList>(w).SetDCDump(v); },
          "value"_a)
      .def(
          "SetExponentialDecay",
          [](const PyComponent& w, int32_t v) { Self<TFFTList>(w).SetExponentialDecay(v); },
          "value"_a)
      .def(
          "SetMPoint",
          [](const PyComponent& w, py::handle v) {
            TSpectrumPoint* p = Arg<TSpectrumPoint>(v, "point");
            TFFTList& l = Self<TFFTList>(w);
            // The point is set on the list first; the references below are updated only if this
            // returns without throwing.
            l.SetMPoint(p);
            // Each member now refers to the point and keeps it alive.
            for (int i = 0; i < l.Count(); ++i)
              if (TComponent* c = l.Value(i)) {
                auto link = LinkOf(c, false);
                // For each member, None removes the MPoint reference, and a point makes the
                // member's link hold it.
                if (auto pl = LinkArg(v))
                  link->Refs["MPoint"] = pl;
                else
                  link->Refs.erase("MPoint");
              }
          },
          "point"_a);

  auto firl = Class(m, TFIRList::StaticClassInfo(),
                    "FIR filters driven as one; the list destroys its members.");
  // A FIR list creates its filters for a measuring point.
  ListMethods<TFIRList, TFIRAnalysis, TMeasuringPoint>(firl, "AddFIR", &TFIRList::AddFIR)
      .def("ProcessData",
           [](const PyComponent& w) { Run([&] { Self<TFIRList>(w).ProcessData(); }); });

  auto sgl = Class(m, TSignalList::StaticClassInfo(),
                   "Signal generators driven as one; the list destroys its members.");
  // A signal list creates its generators for a measuring point.
  ListMethods<TSignalList, TSignalGeneration, TMeasuringPoint>(sgl, "AddSignal",
                                                               &TSignalList::AddSignal)
      .def("ProcessData",
           [](const PyComponent& w) { Run([&] { Self<TSignalList>(w).ProcessData(); }); });

  auto al_ = Class(m, TAnalysisList::StaticClassInfo(),
                   "Analyses run in order; the list holds references only.");
  // This list holds only references, so it gets no ListMethods and thus no adoption of members.
  al_.def(
      "AnalyzeData",
      [](const PyComponent& w) { Run([&] { Self<TAnalysisList>(w).AnalyzeData(); }); },
      "Runs every member's analysis in list order.");
  auto tl = Class(m, TTimeList::StaticClassInfo(),
                  "Time analyses configured and run as one; the list destroys its members.");
  // A time list gets only the common collection methods.
  ListMethods<TTimeList, TTimeAnalysis, TMeasuringPoint>(tl, "AddAnalysis",
                                                         &TTimeList::AddAnalysis);
}

// The analyses of condition monitoring: Welch, envelope, severity, alarm monitor.
void BindMonitoringAnalyses(py::module_& m) {
  auto we = Class(m, TWelchAnalysis::StaticClassInfo(),
                  "Welch's averaged spectrum of the point's signal over overlapping segments: "
                  "SegmentLength / 2 + 1 lines from 0 Hz to the Nyquist frequency.");
  we.def_property_readonly(
        "amplitudes", [](const PyComponent& w) { return Levels(Self<TWelchAnalysis>(w).Result()); },
        "A copy of the averaged levels, in the units Scaling names (Density: per Hz).")
      .def_property_readonly(
          "frequencies",
          [](const PyComponent& w) {
            const TSpectrum* s = Self<TWelchAnalysis>(w).Result();
            const int32_t n = s->Length();
            // One frequency for each of the result's lines.
            Float32 f(n);
            for (int32_t k = 0; k < n; ++k)
              f.mutable_data()[k] = static_cast<float>(n > 1 ? k * s->MaxX() / (n - 1) : 0.0);
            return f;
          },
          "Frequency of each line in Hz: line 0 at 0 Hz, the last at the Nyquist frequency.")
      .def_property_readonly("Averages", Getter(&TWelchAnalysis::Averages),
                             "Segments in the current average.");

  auto en = Class(m, TEnvelopeAnalysis::StaticClassInfo(),
                  "The envelope spectrum of a band of the point's signal (demodulation); Value is "
                  "its level at FaultFrequency.");
  // Value and PeakFrequency are read as the last run left them.
  en.def_property_readonly(
        "Value", Getter(&TEnvelopeAnalysis::Value),
        "The envelope spectrum's level at FaultFrequency (within FaultTolerance).")
      .def_property_readonly("PeakFrequency", Getter(&TEnvelopeAnalysis::PeakFrequency),
                             "The frequency in Hz of the line that gave Value.");

  Class(m, TSeverityAnalysis::StaticClassInfo(),
        "The machine's vibration severity: Value is the velocity RMS in mm/s that "
        "VelocityAnalysis holds, Zone its grade.")
      .def_property_readonly(
          "Zone", EnumGetter(&TSeverityAnalysis::Zone, &SeverityZoneNames),
          "The zone of Value for MachineGroup and Foundation (szA .. szD, szUnknown).");

  Class(m, TAlarmMonitor::StaticClassInfo(),
        "Grades values against Warning and Alarm with hysteresis, on- and off-delays and "
        "latching, and shows a sensor fault for data that cannot be graded.")
      .def(
          "Evaluate",
          [](const PyComponent& w, float v, double t) {
            // Run turns the messages of the evaluation into warnings.
            Run([&] { Self<TAlarmMonitor>(w).Evaluate(v, t); });
          },
          "value"_a, "time"_a = 0.0, "Grades value, taken at time seconds (read by duSeconds).")
      .def(
          "EvaluateMissing",
          [](const PyComponent& w) { Run([&] { Self<TAlarmMonitor>(w).EvaluateMissing(); }); },
          "No value arrived: a sensor fault.")
      .def(
          "Acknowledge",
          [](const PyComponent& w) { Run([&] { Self<TAlarmMonitor>(w).Acknowledge(); }); },
          "Clears the latch.")
      .def(
          "Reset", [](const PyComponent& w) { Run([&] { Self<TAlarmMonitor>(w).Reset(); }); },
          "Back to green, no fault, no latch.")
      .def_property_readonly(
          "State", EnumGetter(&TAlarmMonitor::State, &MonitorStateNames),
          "msGreen, msYellow, msRed, or msSensorFault when the data could not be graded.")
      .def_property_readonly("Level", EnumGetter(&TAlarmMonitor::Level, &AlarmLevelNames),
                             "The level shown: the confirmed live level, raised by the latch.")
      .def_property_readonly("LiveLevel", EnumGetter(&TAlarmMonitor::LiveLevel, &AlarmLevelNames),
                             "The confirmed level of the values alone.")
      .def_property_readonly("Fault", EnumGetter(&TAlarmMonitor::Fault, &SensorFaultNames),
                             "Why the last evaluation could not be graded (sfNone when it could).")
      .def_property_readonly("Latched", Getter(&TAlarmMonitor::Latched))
      .def_property_readonly("Value", Getter(&TAlarmMonitor::Value), "The last value evaluated.");
}

// Writing recordings, and reading and writing forms.
void BindRecordingsAndForms(py::module_& m) {
  // Bound as a plain pybind11 class, so a writer is not a component and takes no part in the
  // links.
  py::class_<TRecordingWriter>(m, "RecordingWriter", R"doc(
Writes a '.sgl' or '.bin' recording record by record, in the layout the file
readers play; the file appears under its name only on close() (also at the
end of a with block that raised nothing).)doc")
      .def(py::init([](py::handle path) {
             // os.fspath accepts a str or any path-like object, and the result is passed to the
             // writer as a string.
             return std::make_unique<TRecordingWriter>(
                 py::str(py::module_::import("os").attr("fspath")(path)).cast<std::string>());
           }),
           "path"_a)
      .def(
          "write",
          [](TRecordingWriter& w, py::handle samples, float span) {
            Float32 a = AsFloat32(samples, "samples");
            // A sample array of more than one dimension is refused, though the conversion accepts
            // it.
            if (a.ndim() != 1) throw py::value_error("samples must be 1-D");
            const int32_t n = CheckedLength(a.size(), "samples");
            // An empty array passes a null buffer with a count of 0; CheckedLength has already
            // refused counts beyond 32 bits.
            w.WriteRecord(a.size() > 0 ? a.data() : nullptr, n, span);
          },
          "samples"_a, "span"_a, "Appends one record of the samples covering span seconds.")
      .def(
          "write_point",
          [](TRecordingWriter& w, const PyComponent& p) {
            // Self accepts any measuring point, whether a spectrum point or a time point.
            w.WriteRecord(Self<TMeasuringPoint>(p));
          },
          "point"_a, "Appends the signal of a measuring point over its SampleTime.")
      .def("close", &TRecordingWriter::Close, "Saves the recording under its name.")
      .def_property_readonly("RecordCount", &TRecordingWriter::RecordCount)
      .def_property_readonly("FileName", &TRecordingWriter::FileName)
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](TRecordingWriter& w, py::handle type, py::handle, py::handle) {
        // The writer is closed only when the block ended without an exception, so the file does
        // not appear under its name after a failure.
        if (type.is_none()) w.Close();
        // Returning False lets an exception from the block propagate.
        return false;
      });

  m.def(
      "_load_setup",
      [](const std::string& path) {
        // The form reader must know the package's classes before reading, so they are registered
        // first.
        RegisterFormClasses();
        TComponent* root = Run([&] { return ReadComponentFile(path, nullptr); });
        py::object o = Wrap(root);
        // The root becomes Python's. When its last reference goes, its link deletes it and, with
        // it, every component it owns, provided the package has given it no owner.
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
        // Alive raises ReferenceError for a destroyed root before any file is written.
        Run([&] { WriteComponentFile(p, *Alive(root)); });
      },
      "root"_a, "path"_a,
      "Stores root and the components it owns as a form file, as load_setup reads it.");
  m.def("register_form_classes", &RegisterFormClasses,
        "Makes the package's classes known to the form reader (load_setup does it itself).");

  py::list comps;
  // Component is added by name and skipped in the loop below, where its class also appears.
  comps.append("Component");
  for (const auto& [info, cls] : PyClasses())
    if (!cls.is(m.attr("Component"))) comps.append(cls.attr("__name__"));
  // Everything so far is sorted together, and the two entries added afterwards stay at the end.
  comps.attr("sort")();
  comps.append("RecordingWriter");
  comps.append("save_setup");
  m.attr("_components") = comps;
}

}  // namespace

void BindComponents(py::module_& m) {
  // Base first: every class is made from the registry here, before the functions below add methods
  // to them.
  BindComponentBase(m);
  BindMeasuringPoints(m);
  BindAnalyses(m);
  BindFileReaders(m);
  BindCollections(m);
  BindMonitoringAnalyses(m);
  // Last, because it lists the Python classes that every earlier binding made.
  BindRecordingsAndForms(m);
}

}  // namespace vpy
