/*
 * A list of TFileStoring members: AddStorage adds one through AddNew, and ProcessRecord and
 * SetMPoint pass their argument to each member, skipping null entries.
 */
#include <vector>

#include "vandrel/Storing.h"

namespace vandrel {

const TClassInfo& TFileStoringList::StaticClassInfo() {
  static const TClassInfo Info =
      MakeClassInfo<TFileStoringList, TComponent>("TFileStoringList", {});
  return Info;
}

TFileStoringList::TFileStoringList(TComponent* AOwner) : TMemberList(AOwner) {}

TFileStoring* TFileStoringList::AddStorage(TMeasuringPoint* MPoint) {
  return AddNew<TFileStoring>(MPoint);
}

void TFileStoringList::ProcessRecord(int32_t Index) {
  // Each storing checks for itself that it is active, linked and its file still exists.
  for (int i = 0; i < FList.Count(); ++i)
    if (TFileStoring* r = Value(i)) r->ProcessRecord(Index);
}

void TFileStoringList::SetMPoint(TMeasuringPoint* MPoint) {
  for (int i = 0; i < FList.Count(); ++i)
    if (TFileStoring* r = Value(i)) r->SetMPoint(MPoint);
}

}  // namespace vandrel
