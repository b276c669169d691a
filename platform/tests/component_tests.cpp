/*
 * Checks component ownership and teardown order, name rules, owner changes, free notifications,
 * the pointer list's bounds errors and the message dialog handlers. TProbe appends its tag to the
 * vector behind gDestroyed when destroyed, which lets a test compare the exact order of
 * destruction. The fixture points gDestroyed at its own vector in SetUp and resets it in TearDown,
 * so probes that die outside a test record nothing. TLinker registers with its target through
 * FreeNotification and counts every notification it receives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vandrel/platform/Component.h"
#include "vandrel/platform/Dialogs.h"
#include "vandrel/platform/List.h"
#include "vandrel/testing/MessageCapture.h"

namespace vandrel {
namespace {

// Records destructions in order.
std::vector<std::string>* gDestroyed = nullptr;

class TProbe : public TComponent {
 public:
  explicit TProbe(TComponent* AOwner, std::string Tag = {})
      : TComponent(AOwner), FTag(std::move(Tag)) {}
  ~TProbe() override {
    if (gDestroyed) gDestroyed->push_back(FTag);
    // Deleting a sibling from here happens while the owner is still destroying its components;
    // ChildMayDestroyASibling expects the owner to cope with one leaving its list in the middle of
    // that loop.
    delete FVictim;  // may be a sibling owned by the same owner
  }
  std::string FTag;
  TComponent* FVictim = nullptr;
};

class ComponentTest : public ::testing::Test {
 protected:
  // gDestroyed must be cleared again in TearDown, or a later probe would write into a vector that
  // no longer exists.
  void SetUp() override { gDestroyed = &destroyed; }
  void TearDown() override { gDestroyed = nullptr; }
  std::vector<std::string> destroyed;
};

// The owner's destructor body runs first, so "owner" leads. Its components then go from the last
// inserted back: b, then a, and a takes a1 with it before the owner moves on.
TEST_F(ComponentTest, OwnerDestroysOwnedComponentsLastFirst) {
  auto* owner = new TProbe(nullptr, "owner");
  auto* a = new TProbe(owner, "a");
  new TProbe(owner, "b");
  new TProbe(a, "a1");
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(a->Owner(), owner);
  delete owner;
  EXPECT_EQ(destroyed, (std::vector<std::string>{"owner", "b", "a", "a1"}));
}

TEST_F(ComponentTest, ComponentDestroyedFirstLeavesItsOwnersList) {
  TProbe owner(nullptr, "owner");
  auto* a = new TProbe(&owner, "a");
  auto* b = new TProbe(&owner, "b");
  // Deleting an owned component removes it from its owner's list, so b moves down to index 0 and
  // index 1 is out of bounds.
  delete a;
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);
  EXPECT_THROW(owner.Components(1), EListError);
}

// second goes first because it was inserted last. Its destructor deletes first, which takes first
// off the owner's list, and the owner does not delete it again: exactly three tags are recorded.
TEST_F(ComponentTest, ChildMayDestroyASibling) {
  auto* owner = new TProbe(nullptr, "owner");
  auto* first = new TProbe(owner, "first");
  auto* second = new TProbe(owner, "second");
  second->FVictim = first;  // destroyed first (last inserted), takes its sibling along
  delete owner;
  EXPECT_EQ(destroyed, (std::vector<std::string>{"owner", "second", "first"}));
  (void)first;
}

// Names are compared without regard to case, so "POINT1" clashes with "Point1". A name must not
// start with a digit or contain a blank, and a refused SetName leaves the old, empty name in
// place.
TEST_F(ComponentTest, NamesAreIdentifiersUniqueAmongSiblings) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Point1");
  EXPECT_EQ(owner.FindComponent("point1"), a);
  EXPECT_THROW(b->SetName("POINT1"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  EXPECT_THROW(b->SetName("a b"), EComponentError);
  EXPECT_EQ(b->Name(), "");
  b->SetName("Point2");
  EXPECT_EQ(owner.FindComponent("Point2"), b);
  EXPECT_EQ(owner.FindComponent("Missing"), nullptr);
}

TEST_F(ComponentTest, ChangeOwnerMovesBetweenLists) {
  TComponent first(nullptr), second(nullptr);
  auto* c = new TComponent(&first);
  c->ChangeOwner(&second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.ComponentCount(), 1);
  EXPECT_EQ(c->Owner(), &second);
  // Letting second be owned by c, which second owns, would close a loop of ownership.
  EXPECT_THROW(second.ChangeOwner(c), EComponentError);  // no ownership cycle
}

// Holds a reference to another component, dropped when that one goes.
class TLinker : public TComponent {
 public:
  explicit TLinker(TComponent* AOwner) : TComponent(AOwner) {}
  void SetTarget(TComponent* Value) {
    FTarget = Value;
    if (Value != nullptr) Value->FreeNotification(this);
  }
  TComponent* FTarget = nullptr;
  int FTold = 0;

 protected:
  // Every notification is counted, not only removals, so FTold == 1 below shows that the target
  // sent exactly one.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    ++FTold;
    if (Operation == opRemove && AComponent == FTarget) FTarget = nullptr;
  }
};

TEST_F(ComponentTest, FreeNotificationClearsLinksInEitherOrderOfDestruction) {
  // The target goes first: the linker is told once and drops its reference.
  auto* target = new TProbe(nullptr, "target");
  TLinker linker(nullptr);
  linker.SetTarget(target);
  linker.SetTarget(target);  // registering twice is registering once
  delete target;
  EXPECT_EQ(linker.FTarget, nullptr);
  EXPECT_EQ(linker.FTold, 1);

  // The linker goes first: the target is left with nothing to tell.
  auto* second = new TLinker(nullptr);
  {
    // When early is destroyed it must both tell second, which clears second's FTarget, and drop
    // its own registration with second.
    TLinker early(nullptr);
    early.SetTarget(second);
    second->SetTarget(&early);  // links both ways
  }
  EXPECT_EQ(second->FTarget, nullptr);
  delete second;  // would follow a stale entry if the registration had stayed

  // Owned components linked to each other, destroyed with their owner.
  auto* owner = new TComponent(nullptr);
  auto* a = new TLinker(owner);
  auto* b = new TLinker(owner);
  a->SetTarget(b);
  b->SetTarget(a);
  delete owner;

  // A registration ended by hand is not told.
  auto* third = new TProbe(nullptr, "third");
  TLinker quiet(nullptr);
  quiet.SetTarget(third);
  third->RemoveFreeNotification(&quiet);
  delete third;
  EXPECT_EQ(quiet.FTold, 0);
}

TEST(ListTest, IndexErrorsNameTheIndex) {
  TList list(10);
  EXPECT_GE(list.Capacity(), 10);
  int x = 1, y = 2;
  EXPECT_EQ(list.Add(&x), 0);
  EXPECT_EQ(list.Add(&y), 1);
  EXPECT_EQ(list.Items(1), &y);
  EXPECT_EQ(list.IndexOf(&y), 1);
  try {
    list.Items(2);
    FAIL() << "no list index error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  EXPECT_THROW(list.Items(-1), EListError);
  EXPECT_THROW(list.Delete(5), EListError);
  EXPECT_EQ(list.Remove(&x), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Remove(&x), -1);
}

// MessageCapture replaces the dialog handler for its lifetime and records each call's text, type,
// buttons and help context.
TEST(DialogsTest, ReplacedHandlerSeesTypeButtonsAndHelpContext) {
  testing::MessageCapture capture;
  EXPECT_EQ(MessageDlg("hello", mtInformation, mbOKOnly, 7), mrOk);
  ASSERT_EQ(capture.Messages().size(), 1u);
  EXPECT_EQ(capture.Last(), "hello");
  EXPECT_EQ(capture.Types()[0], mtInformation);
  EXPECT_EQ(capture.Buttons()[0], mbOKOnly);
  EXPECT_EQ(capture.HelpContexts()[0], 7);
}

// With no handler replaced, the message goes to standard error and an answer comes back at once:
// mrOk for OK only, and mrYes for a Yes/No choice.
TEST(DialogsTest, DefaultHandlerWritesToStandardErrorAndContinues) {
  ::testing::internal::CaptureStderr();
  int answer = MessageDlg("disk full", mtInformation, mbOKOnly, 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, mrOk);
  EXPECT_NE(err.find("disk full"), std::string::npos);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageDlg("go on?", mtConfirmation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo), 0),
            mrYes);
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace vandrel
