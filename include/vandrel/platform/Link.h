// TLink<T>: a component's reference to another component it does not own.
//
// A link is a member of the component that holds it (its holder) and is made
// with that holder. Pointing it at a target registers a free notification
// between the two, so that when the target is destroyed the link clears
// itself right after the holder's Notification(target, opRemove) has run: an
// override still sees the link pointing at the target it is told of. Moving a
// link on ends the registration with the former target unless another link of
// the same holder still points there. A published property whose getter and
// setter read and write the link is stored in forms like any reference.
#pragma once

#include "vandrel/Export.h"

namespace vandrel {

class TComponent;

class VANDREL_API TLinkBase {
 public:
  TLinkBase(const TLinkBase&) = delete;
  TLinkBase& operator=(const TLinkBase&) = delete;

  TComponent* Target() const { return FTarget; }

 protected:
  explicit TLinkBase(TComponent* AHolder);
  ~TLinkBase();

  // Points the link at Target, whose typed address is Typed (null for none).
  void Assign(TComponent* Target, void* Typed);
  void* Typed() const { return FTyped; }

 private:
  friend class TComponent;
  // Called by the holder once Gone has been told about.
  void Drop(const TComponent* Gone) {
    if (FTarget != Gone) return;
    FTarget = nullptr;
    FTyped = nullptr;
  }

  TComponent* FHolder;
  TComponent* FTarget = nullptr;
  void* FTyped = nullptr;
};

// T may be incomplete where the link is declared and read; assigning needs
// T complete (it converts to TComponent).
template <class T>
class TLink : public TLinkBase {
 public:
  explicit TLink(TComponent* AHolder) : TLinkBase(AHolder) {}

  T* Get() const { return static_cast<T*>(Typed()); }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }

  // Answers whether the target changed.
  bool Set(T* Value) {
    if (Value == Get()) return false;
    Assign(Value, static_cast<void*>(Value));
    return true;
  }
  TLink& operator=(T* Value) {
    Set(Value);
    return *this;
  }
};

}  // namespace vandrel
