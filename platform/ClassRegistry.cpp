/*
 * Keeps the process-wide list of class descriptors that components can be created from by name,
 * each tagged with the package being installed when it was registered. RegisterClass appends to
 * the list, GetClass and FindClass search it with SameText in registration order, and
 * CreateComponent calls the found descriptor's Factory with the given owner. UnRegisterClass drops
 * one descriptor and UnRegisterModuleClasses drops every descriptor recorded for a package. The
 * list and the installing-package pointer are function-local statics, so they exist from their
 * first use whatever order static initializers run in.
 */
#include "vandrel/platform/ClassRegistry.h"

#include <algorithm>

#include "InstallContext.h"
#include "vandrel/platform/Component.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel {

namespace detail {
// Returns a reference, not a value, so the install code can set the pointer around a package's
// registrations; it starts as null, and classes registered while it is null are recorded with a
// null package, which UnRegisterModuleClasses(nullptr) would remove together.
const TPackage*& InstallingPackage() {
  static const TPackage* package = nullptr;
  return package;
}
}  // namespace detail

namespace {

// Holds the descriptor by address, so a descriptor must outlive its registration, as the
// function-local Info objects behind StaticClassInfo do.
struct TRegisteredClass {
  const TClassInfo* Class;
  const TPackage* Module;
};

std::vector<TRegisteredClass>& Registry() {
  static std::vector<TRegisteredClass> classes;
  return classes;
}

}  // namespace

// An empty name or a missing Factory is refused because the class could then never be created by
// name. Registering the very same descriptor again does nothing, so a package may register a class
// twice; a different descriptor whose name matches under SameText throws, e.g. a second descriptor
// named TSIGNAL after TSignal if SameText equates them.
void RegisterClass(const TClassInfo& AClass) {
  if (AClass.Name.empty()) throw EFilerError("A class without a name cannot be registered");
  if (!AClass.Factory) throw EFilerError("Class " + AClass.Name + " cannot be created by name");
  if (const TClassInfo* existing = GetClass(AClass.Name)) {
    if (existing == &AClass) return;
    throw EFilerError("A class named " + AClass.Name + " already exists");
  }
  // The package is read at registration time, which is what lets UnRegisterModuleClasses later
  // remove exactly that package's classes.
  Registry().push_back({&AClass, detail::InstallingPackage()});
}

void UnRegisterClass(const TClassInfo& AClass) {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(),
                         [&](const TRegisteredClass& c) { return c.Class == &AClass; }),
          r.end());
}

void UnRegisterModuleClasses(const TPackage* Module) {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(),
                         [&](const TRegisteredClass& c) { return c.Module == Module; }),
          r.end());
}

// Linear search; the first match in registration order wins, and null means not registered.
const TClassInfo* GetClass(const std::string& ClassName) {
  for (const TRegisteredClass& c : Registry())
    if (SameText(c.Class->Name, ClassName)) return c.Class;
  return nullptr;
}

const TClassInfo& FindClass(const std::string& ClassName) {
  const TClassInfo* c = GetClass(ClassName);
  // FindClass is the throwing form of GetClass, so CreateComponent never calls through a null
  // descriptor.
  if (c == nullptr) throw EClassNotFound("Class " + ClassName + " not found");
  return *c;
}

TComponent* CreateComponent(const std::string& ClassName, TComponent* AOwner) {
  return FindClass(ClassName).Factory(AOwner);
}

// A snapshot of pointers in registration order; the export test compares two snapshots to find
// which classes a RegisterClasses call added.
std::vector<const TClassInfo*> RegisteredClasses() {
  std::vector<const TClassInfo*> result;
  for (const TRegisteredClass& c : Registry()) result.push_back(c.Class);
  return result;
}

}  // namespace vandrel
