// The bookkeeping of a collection component that destroys its members with
// itself (the analysis collections, the reader list).
//
// The members are kept in a TList as pointers of the storage class S; the
// collection's own member class M (S or a descendant of it) is what it
// accepts from a stored form. The collection is linked to every member it
// holds by a free notification, so a member destroyed by someone else leaves
// the list instead of staying there as a dangling entry; the collection calls
// Drop from its Notification override. Links are not ended when an entry is
// removed: a link to a component no longer listed does nothing when it fires.
//
// TMemberList puts the helpers together as the base of such a collection.
#pragma once

#include <string>
#include <vector>

#include "vandrel/Export.h"
#include "vandrel/platform/Component.h"
#include "vandrel/platform/FileStream.h"
#include "vandrel/platform/List.h"

namespace vandrel::members {

template <class S>
S* At(const TList& List, int Index) {
  return static_cast<S*>(List.Items(Index));  // raises the list index error
}

template <class S>
void Add(TComponent& Holder, TList& List, S* Item) {
  List.Add(static_cast<void*>(Item));
  Holder.FreeNotification(Item);  // a null entry needs no link
}

// Replaces entry Index (raising the list index error outside the list)
// without destroying the former member.
template <class S>
void Put(TComponent& Holder, TList& List, int Index, S* Item) {
  List.SetItems(Index, static_cast<void*>(Item));
  Holder.FreeNotification(Item);
}

// Takes entry Index out of the list. An Index at or beyond the end is
// ignored; a negative one raises the list index error.
inline void Remove(TList& List, int Index) {
  if (Index >= List.Count()) return;
  List.Delete(Index);
}

// Removes every entry of Gone, which is being destroyed.
template <class S>
void Drop(TList& List, const TComponent* Gone) {
  for (int i = List.Count() - 1; i >= 0; --i) {
    S* m = static_cast<S*>(List.Items(i));
    if (m != nullptr && static_cast<const TComponent*>(m) == Gone) List.Delete(i);
  }
}

// Destroys each member once, from index 0 upwards, leaving the list empty.
// Unassigned entries are dropped first. A member whose destruction takes
// another member with it (one owning the other) removes that one from the
// list through its notification, so nothing is destroyed twice.
template <class S>
void DestroyAll(TComponent& Holder, TList& List) {
  for (int i = List.Count() - 1; i >= 0; --i)
    if (List.Items(i) == nullptr) List.Delete(i);
  while (List.Count() > 0) {
    S* m = static_cast<S*>(List.Items(0));
    for (int i = List.Count() - 1; i >= 0; --i)
      if (List.Items(i) == static_cast<void*>(m)) List.Delete(i);
    // A member that owns the collection would destroy it a second time along
    // with its own components; the collection leaves that owner first.
    for (const TComponent* o = Holder.Owner(); o != nullptr; o = o->Owner())
      if (o == static_cast<const TComponent*>(m)) {
        Holder.ChangeOwner(nullptr);
        break;
      }
    delete m;
  }
}

// The children a form stores with the collection: the members it owns, in
// list order and each once, then its other owned components that are not of
// the member class. Members of the member class that the collection owns but
// no longer lists have left the collection and are not stored. A listed
// member owned by another component cannot be stored as part of this
// collection and raises EWriteError rather than being lost silently.
template <class S, class M>
void StoredChildren(const TComponent& Holder, const TList& List,
                    std::vector<TComponent*>& Children) {
  for (int i = 0; i < List.Count(); ++i) {
    S* m = static_cast<S*>(List.Items(i));
    if (m == nullptr) continue;
    auto* c = static_cast<TComponent*>(m);
    if (c->Owner() != &Holder) {
      const std::string holder = Holder.Name().empty() ? Holder.ClassName() : Holder.Name();
      const std::string member = c->Name().empty() ? c->ClassName() : c->Name();
      throw EWriteError("Cannot store " + holder + ": its member " + member +
                        " belongs to another component");
    }
    bool seen = false;
    for (TComponent* d : Children) seen = seen || d == c;
    if (!seen) Children.push_back(c);
  }
  for (int i = 0; i < Holder.ComponentCount(); ++i) {
    TComponent* c = Holder.Components(i);
    if (dynamic_cast<M*>(c) == nullptr) Children.push_back(c);
  }
}

// A child read back from a form: one of the member class joins the list.
template <class S, class M>
void AdoptChild(TComponent& Holder, TList& List, TComponent* Child) {
  if (auto* m = dynamic_cast<M*>(Child)) Add<S>(Holder, List, m);
}

}  // namespace vandrel::members

namespace vandrel {

// The list of a collection that stands on a plain component.
class VANDREL_API TMemberHolder : public TComponent {
 public:
  explicit TMemberHolder(TComponent* AOwner) : TComponent(AOwner) {}

  int Count() const { return FList.Count(); }
  // Entry Index leaves the list without being destroyed; Index >= Count() is
  // ignored, a negative one raises EListError.
  void Delete(int Index) { members::Remove(FList, Index); }

 protected:
  TList FList{16};
};

// A collection over Base (TMemberHolder, or a component with a TList FList of
// its own) whose members are stored as S and accepted as M: it destroys the
// members it still holds with itself, drops a member destroyed elsewhere, and
// stores and reads back its members as its children in a form.
template <class Base, class S, class M>
class TMemberList : public Base {
 public:
  explicit TMemberList(TComponent* AOwner) : Base(AOwner) { this->FList.SetCapacity(16); }
  ~TMemberList() override { members::DestroyAll<S>(*this, this->FList); }

  // Appends Item (null leaves an unassigned entry); the collection destroys
  // it with itself unless it is removed first.
  void Add(M* Item) { members::Add<S>(*this, this->FList, Item); }
  // The member at Index; EListError outside 0 .. Count() - 1.
  M* Value(int Index) const { return static_cast<M*>(members::At<S>(this->FList, Index)); }
  M* GetValue(int Index) const { return Value(Index); }
  // Replaces entry Index without destroying the former member; EListError
  // outside 0 .. Count() - 1.
  void SetValue(int Index, M* Item) { members::Put<S>(*this, this->FList, Index, Item); }

  // Creates a C owned by this collection with its MPoint set to Point (may
  // be null), appends it and answers it.
  template <class C, class P>
  C* AddNew(P* Point) {
    auto* member = new C(this);
    member->SetMPoint(Point);
    Add(member);
    return member;
  }

  void GetChildren(std::vector<TComponent*>& Children) const override {
    members::StoredChildren<S, M>(*this, this->FList, Children);
  }
  void AdoptChild(TComponent* Child) override {
    members::AdoptChild<S, M>(*this, this->FList, Child);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    Base::Notification(AComponent, Operation);
    if (Operation == opRemove) members::Drop<S>(this->FList, AComponent);
  }

  // Apply on each member listed at the call, in list order; unassigned
  // entries are skipped and a list shortened on the way ends the walk.
  template <class F>
  void ForEach(F Apply) {
    const int count = this->Count();
    for (int i = 0; i < count && i < this->Count(); ++i)
      if (M* m = Value(i)) Apply(*m);
  }
};

}  // namespace vandrel
