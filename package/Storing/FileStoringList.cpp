#include <vector>

#include "vandrel/Storing.h"
#include "vandrel/platform/MemberList.h"

namespace vandrel {

const TClassInfo& TFileStoringList::StaticClassInfo() {
  static const TClassInfo Info =
      MakeClassInfo<TFileStoringList, TComponent>("TFileStoringList", {});
  return Info;
}

TFileStoringList::TFileStoringList(TComponent* AOwner) : TComponent(AOwner) {}

TFileStoringList::~TFileStoringList() {
  members::DestroyAll<TFileStoring>(*this, FList);
}

void TFileStoringList::Add(TFileStoring* Item) {
  members::Add<TFileStoring>(*this, FList, Item);
}

TFileStoring* TFileStoringList::AddStorage(TMeasuringPoint* MPoint) {
  auto* reader = new TFileStoring(this);
  reader->SetMPoint(MPoint);
  Add(reader);
  return reader;
}

void TFileStoringList::Delete(int32_t Index) {
  members::Remove(FList, Index);
}

TFileStoring* TFileStoringList::Value(int32_t Index) const {
  return members::At<TFileStoring>(FList, Index);
}

void TFileStoringList::SetValue(int32_t Index, TFileStoring* Item) {
  members::Put<TFileStoring>(*this, FList, Index, Item);
}

void TFileStoringList::ProcessRecord(int32_t Index) {
  for (int i = 0; i < FList.Count(); ++i)
    if (TFileStoring* r = Value(i)) r->ProcessRecord(Index);
}

void TFileStoringList::SetMPoint(TMeasuringPoint* MPoint) {
  for (int i = 0; i < FList.Count(); ++i)
    if (TFileStoring* r = Value(i)) r->SetMPoint(MPoint);
}

void TFileStoringList::GetChildren(std::vector<TComponent*>& Children) const {
  members::StoredChildren<TFileStoring, TFileStoring>(*this, FList, Children);
}

void TFileStoringList::AdoptChild(TComponent* Child) {
  members::AdoptChild<TFileStoring, TFileStoring>(*this, FList, Child);
}

void TFileStoringList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove) members::Drop<TFileStoring>(FList, AComponent);
}

}  // namespace vandrel
