/*
 * Implements the ownership tree of components and the two-way free-notification links between
 * them. Creating a component with an owner puts it in the owner's FComponents; destroying it first
 * tells every component registered with it and drops their links, then deletes everything it owns,
 * then leaves its owner's list. FreeNotification registrations are kept symmetric: each side holds
 * the other in FFreeNotifies. A TLinkBase lives inside its holder component, sits in the holder's
 * FLinks, and uses Assign to keep the holder registered with whatever component it currently
 * targets.
 */
#include "vandrel/platform/Component.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "vandrel/platform/Link.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel {

namespace {

// Casts to unsigned char because passing a negative char to isalpha or isalnum is undefined; "_a1"
// passes, "1a" and "a-b" do not.
bool IsIdentifier(const std::string& s) {
  if (s.empty()) return false;
  auto first = static_cast<unsigned char>(s[0]);
  if (!(std::isalpha(first) || first == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return std::isalnum(c) || c == '_';
  });
}
}  // namespace

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo Info{"TPersistent", nullptr, {}, {}};
  return Info;
}

const TClassInfo& TComponent::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TComponent, TPersistent>("TComponent", {});
  return Info;
}

// Joins the owner's list while only the base part is constructed, so the owner sees the component
// before any derived constructor runs.
TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Those linked to this component drop their references first, one at a
  // time, so that a receiver may change the list while it is told.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // Removes this from the other's list before telling it, so the other cannot reach back into
    // this half-destroyed component through its own registrations.
    auto& back = other->FFreeNotifies;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    other->Notification(this, opRemove);
    // Each link the other component holds is given Drop(this), whatever its current target.
    for (TLinkBase* link : other->FLinks) link->Drop(this);
  }
  // Owned components are destroyed while this is still in its owner's list, and only then does it
  // leave that list, so the owner never deletes it a second time.
  DestroyComponents();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

// Children go in reverse order of insertion. Setting FOwner to null first makes each child's
// destructor skip RemoveComponent on this owner, whose list is being emptied here.
void TComponent::DestroyComponents() {
  // Each slot is cleared before its component is destroyed, so a component's
  // destructor may destroy a sibling without touching a stale entry.
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    FComponents.pop_back();
    c->FOwner = nullptr;
    delete c;
  }
}

// An empty name is always allowed, so any number of components may stay unnamed. Otherwise the
// name must be an identifier and unique among Owner's components under SameText, not counting
// Self; taking Owner as a parameter lets ChangeOwner check against the new owner before moving.
void TComponent::ValidateName(const TComponent* Owner, const TComponent* Self,
                              const std::string& Value) {
  if (Value.empty()) return;
  if (!IsIdentifier(Value))
    throw EComponentError("\"" + Value + "\" is not a valid component name");
  if (Owner != nullptr) {
    TComponent* other = Owner->FindComponent(Value);
    if (other != nullptr && other != Self)
      throw EComponentError("A component named " + Value + " already exists");
  }
}

void TComponent::SetName(const std::string& Value) {
  // Returning early on an unchanged name also avoids a duplicate check that would only find the
  // component itself.
  if (Value == FName) return;
  ValidateName(FOwner, this, Value);
  FName = Value;
}

TComponent* TComponent::Components(int Index) const {
  // Out-of-range indexes throw EListError rather than reading past the vector.
  if (Index < 0 || Index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FComponents[static_cast<size_t>(Index)];
}

// An empty name is never found, so unnamed components cannot be looked up; the first SameText
// match in insertion order is returned.
TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::ChangeOwner(TComponent* NewOwner) {
  if (NewOwner == FOwner) return;
  // Walks up from the new owner: if this component appears in that chain, the move would create a
  // cycle. Example: A owns B; A.ChangeOwner(B) visits B, then A, which is this, and throws.
  for (const TComponent* o = NewOwner; o != nullptr; o = o->FOwner)
    if (o == this) throw EComponentError("A component cannot own itself");
  // The name is checked against the new owner before leaving the old one, so a failure leaves
  // ownership unchanged.
  ValidateName(NewOwner, this, FName);
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
  if (NewOwner != nullptr) NewOwner->InsertComponent(this);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  // Because registrations are always added and removed in pairs, checking this side alone is
  // enough to avoid a duplicate pair.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) != FFreeNotifies.end())
    return;
  FFreeNotifies.push_back(AComponent);
  AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                      FFreeNotifies.end());
  auto& back = AComponent->FFreeNotifies;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

// Tells whether any link held by this component currently targets AComponent; Assign uses it to
// keep a registration that another link still needs.
bool TComponent::LinksTo(const TComponent* AComponent) const {
  if (AComponent == nullptr) return false;
  return std::any_of(FLinks.begin(), FLinks.end(),
                     [&](const TLinkBase* link) { return link->Target() == AComponent; });
}

// The base does nothing; derived classes override it to forget a component that is being destroyed
// (opRemove).
void TComponent::Notification(TComponent*, TOperation) {}

// ---------------------------------------------------------------------------
// TLinkBase

TLinkBase::TLinkBase(TComponent* AHolder) : FHolder(AHolder) {
  // The holder must be non-null; the link registers itself so that TComponent's destructor can
  // call Drop on it.
  FHolder->FLinks.push_back(this);
}

TLinkBase::~TLinkBase() {
  // The holder is being destroyed (a link lives inside it): its registrations
  // end with it, only the entry goes.
  auto& links = FHolder->FLinks;
  links.erase(std::remove(links.begin(), links.end(), this), links.end());
}

void TLinkBase::Assign(TComponent* Target, void* Typed) {
  TComponent* old = FTarget;
  // FTarget changes before LinksTo runs, so this link no longer counts toward the old target.
  // Example: two links both point at X; re-aimed at Y, one still holds X, so the holder stays
  // registered with X.
  FTarget = Target;
  FTyped = Typed;
  if (Target != nullptr) Target->FreeNotification(FHolder);
  if (old != nullptr && old != Target && !FHolder->LinksTo(old))
    old->RemoveFreeNotification(FHolder);
}

void TComponent::GetChildren(std::vector<TComponent*>& Children) const {
  // Appends without clearing, so callers pass an empty vector; the form writer relies on this to
  // list what a component stores.
  Children.insert(Children.end(), FComponents.begin(), FComponents.end());
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // No duplicate check is made, so callers must not insert a component that is already listed.
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

// FOwner is cleared even if the component was not found in the list.
void TComponent::RemoveComponent(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it != FComponents.end()) FComponents.erase(it);
  AComponent->FOwner = nullptr;
}

}  // namespace vandrel
