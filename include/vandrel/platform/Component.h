// TPersistent and TComponent: the base of every component. A component may
// have an owner, which destroys it; a component destroyed first leaves its
// owner's list. Components are not copyable.
#pragma once

#include <string>
#include <vector>

#include "vandrel/Export.h"
#include "vandrel/platform/TypInfo.h"

namespace vandrel {

class TLinkBase;

// What a Notification reports about a component.
enum TOperation { opInsert, opRemove };

class VANDREL_API TPersistent {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  const std::string& ClassName() const { return ClassInfo().Name; }
};

class VANDREL_API TComponent : public TPersistent {
  VANDREL_CLASS_INFO()

 public:
  // Create(AOwner): AOwner (may be null) takes ownership and destroys this
  // component with itself.
  explicit TComponent(TComponent* AOwner);
  // Destroy: destroys the owned components (last first), then leaves the owner.
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  // Raises EComponentError for a name that is not an identifier (empty is
  // allowed) or that a sibling with the same owner already has.
  void SetName(const std::string& Value);

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  // Raises EListError outside 0 .. ComponentCount() - 1.
  TComponent* Components(int Index) const;
  // The owned component named AName (case-insensitive), or null.
  TComponent* FindComponent(const std::string& AName) const;

  // Moves this component to NewOwner's list (null: no owner).
  void ChangeOwner(TComponent* NewOwner);
  // Destroys every owned component.
  void DestroyComponents();

  // Called by the form reader after all properties of a form have been read.
  virtual void Loaded() {}

  // The components the form writer stores inside this one, in stored order;
  // each must be one that this component owns. The default is every owned
  // component in ownership order.
  virtual void GetChildren(std::vector<TComponent*>& Children) const;
  // Told by the form reader of each component it created inside this one, in
  // stored order, once every property and reference of the form is set and
  // before any Loaded(). A collection takes its members back this way; the
  // default keeps Child as a plain owned component.
  virtual void AdoptChild(TComponent* Child) { (void)Child; }

  // Links between components that do not own each other: AComponent is told
  // through Notification(this, opRemove) when this component is destroyed,
  // so that it can drop its reference. The registration goes both ways and
  // ends by itself when either side is destroyed; registering twice is the
  // same as once. A null AComponent or this component itself is ignored.
  void FreeNotification(TComponent* AComponent);
  // Ends a registration made by FreeNotification, in both directions.
  void RemoveFreeNotification(TComponent* AComponent);
  // Whether one of this component's links (TLink members) points at AComponent.
  bool LinksTo(const TComponent* AComponent) const;

 protected:
  // Told that AComponent is about to be destroyed (opRemove). Overrides clear
  // their references to AComponent and must not destroy anything; links
  // (TLink members) clear themselves right after. The base does nothing.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  static void ValidateName(const TComponent* Owner, const TComponent* Self,
                           const std::string& Value);

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  std::vector<TLinkBase*> FLinks;  // this component's links, kept by TLinkBase

  friend class TLinkBase;
};

}  // namespace vandrel
