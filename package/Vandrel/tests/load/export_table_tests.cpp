// libvandrel's dynamic symbol table: the public interface (what the headers
// mark VANDREL_API, and the loader's entry points), none of the units'
// internals. A name missing here fails a host's link; an internal one listed
// here becomes something hosts can bind to and the package can never change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/Storing.h"
#include "vandrel/platform/ClassRegistry.h"

namespace {

// The demangled names of the symbols libvandrel defines and exports.
std::set<std::string> ExportedNames() {
  const std::string cmd =
      std::string(NM_PROGRAM) + " -D --defined-only -C '" + VANDREL_PACKAGE_FILE + "'";
  std::set<std::string> names;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return names;
  std::string line;
  char chunk[4096];
  while (std::fgets(chunk, sizeof chunk, pipe)) {
    line += chunk;
    if (line.back() != '\n') continue;  // a long template name: read on
    line.pop_back();
    // "<address> <type> <name>"; the name may hold blanks.
    const size_t type = line.find(' ');
    if (type != std::string::npos && line.size() > type + 3 && line[type + 1] != 'A')
      names.insert(line.substr(type + 3));
    line.clear();
  }
  EXPECT_EQ(pclose(pipe), 0) << cmd;
  return names;
}

// Why Name must not be exported, or "" when it may be.
std::string Internal(std::string Name) {
  // The standard library's own internals turn up in its templates
  // instantiated over public classes (hash tables of components).
  for (size_t at; (at = Name.find("std::__detail::")) != std::string::npos;) Name.erase(at, 15);
  for (const char* part : {"detail", "kernels_", "(anonymous namespace)", "vandrel::members::",
                           "vandrel::testing::", "vandrel::testref::", "vandrel::host::"})
    if (Name.find(part) != std::string::npos) return part;
  // The engine and its operating-system layer export their own entry points;
  // the package must not pass them on as its own.
  if (Name.rfind("kvx", 0) == 0 || Name.rfind("dkvx", 0) == 0) return "an engine name";
  return "";
}

TEST(ExportTable, HoldsNoInternals) {
  const std::set<std::string> names = ExportedNames();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    const std::string why = Internal(name);
    EXPECT_EQ(why, "") << name;
  }
}

TEST(ExportTable, HoldsThePublicInterface) {
  const std::set<std::string> names = ExportedNames();
  for (const char* want :
       {// The loader's entry points and a unit's Register procedure.
        "Initialize", "Finalize", "GetPackageInfoTable", "GetPackageResources",
        "vandrel_MeasuringPoint_Register",
        // Components: constructors, class information, the vtables and type
        // information that derived classes and dynamic_cast in a host need.
        "vandrel::TSpectrumPoint::TSpectrumPoint(vandrel::TComponent*)",
        "vandrel::TSpectrumPoint::StaticClassInfo()", "vtable for vandrel::TComponent",
        "typeinfo for vandrel::TFFTAnalysis",
        // Exceptions are caught by type in hosts.
        "typeinfo for vandrel::EConvertError", "typeinfo for vandrel::EInOutError",
        // Routines and the platform layer's free functions.
        "vandrel::FFTReal(float*, int, int)", "vandrel::WindowSignal(int, int, float*)",
        "vandrel::DecimalSeparator()", "vandrel::StandardPalette16"})
    EXPECT_EQ(names.count(want), 1u) << want;
}

// A component class added without the mark links inside the package but not
// in a host; the registry knows every class a form can hold, so none is missed.
TEST(ExportTable, HoldsEveryComponentClass) {
  using namespace vandrel;
  const std::vector<const TClassInfo*> before = RegisteredClasses();
  SignalAnalysis::RegisterClasses();
  std::vector<const TClassInfo*> added;
  for (const TClassInfo* c : RegisteredClasses())
    if (std::find(before.begin(), before.end(), c) == before.end()) added.push_back(c);
  std::vector<const TClassInfo*> classes = added;
  for (const TClassInfo* c :
       {&TSpectrumPoint::StaticClassInfo(), &TTimePoint::StaticClassInfo(),
        &TFileStoring::StaticClassInfo(), &TFileStoringList::StaticClassInfo()})
    classes.push_back(c);
  ASSERT_GT(added.size(), 10u);

  const std::set<std::string> names = ExportedNames();
  std::set<std::string> seen;
  for (const TClassInfo* c : classes)
    for (const TClassInfo* a = c; a != nullptr && seen.insert(a->Name).second; a = a->Parent) {
      const std::string cls = "vandrel::" + a->Name;
      EXPECT_EQ(names.count(cls + "::StaticClassInfo()"), 1u) << cls;
      EXPECT_EQ(names.count("typeinfo for " + cls), 1u) << cls;
    }
  for (const TClassInfo* c : added) UnRegisterClass(*c);
}

}  // namespace
