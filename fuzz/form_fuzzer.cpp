// Fuzzes the form reader over every class a stored setup can hold, the
// host's setups included. A form
// that reads is written back, and the written text must read again into a
// tree that writes the same text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../host/Setup.h"
#include "FuzzSupport.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/Storing.h"
#include "vandrel/platform/Component.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/FormStorage.h"

using namespace vandrel;

namespace {

// Forms asking for signals of tens of millions of values are valid setups;
// they are left out here so that a run measures the reader, not memset.
bool AsksForHugeSizes(const uint8_t* Data, size_t Size) {
  size_t digits = 0;
  for (size_t i = 0; i < Size; ++i) {
    digits = (Data[i] >= '0' && Data[i] <= '9') ? digits + 1 : 0;
    if (digits >= 8) return true;
  }
  return false;
}

std::unique_ptr<TComponent> Read(const std::string& Text) {
  return std::unique_ptr<TComponent>(StringToComponent(Text, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietReports();
  // The host's setup classes bring the package's analyses, points and
  // readers with them.
  host::RegisterSetupClasses();
  for (const TClassInfo* c : {&TComponent::StaticClassInfo(), &TFileStoringList::StaticClassInfo()})
    if (GetClass(c->Name) == nullptr) RegisterClass(*c);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (AsksForHugeSizes(Data, Size)) return -1;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  std::unique_ptr<TComponent> first;
  try {
    first = Read(text);
  } catch (const EReadError&) {
    return 0;  // a form that does not read: reported, nothing created
  }
  if (!first) __builtin_trap();
  // What was read can be written, and reads back to the same text.
  const std::string written = ComponentToString(*first);
  first.reset();
  const std::unique_ptr<TComponent> second = Read(written);
  if (ComponentToString(*second) != written) __builtin_trap();
  return 0;
}
