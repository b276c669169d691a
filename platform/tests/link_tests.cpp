#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/Component.h"
#include "vandrel/platform/FormStorage.h"
#include "vandrel/platform/Link.h"

namespace vandrel {
namespace {

// A component with two published links to its own kind. It counts the
// components it is told about and what its links held at that moment.
class TPeer : public TComponent {
  VANDREL_CLASS_INFO()

 public:
  explicit TPeer(TComponent* AOwner) : TComponent(AOwner) { ++Live; }
  ~TPeer() override { --Live; }

  TPeer* Left() const { return FLeft; }
  void SetLeft(TPeer* Value) { FLeft = Value; }
  TPeer* Right() const { return FRight; }
  void SetRight(TPeer* Value) { FRight = Value; }

  static int Live;
  // The names of the components this one was told about, and of what Left
  // pointed at then ("-" for nothing).
  std::vector<std::string> Told, SeenLeft;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    Told.push_back(AComponent->Name());
    SeenLeft.push_back(FLeft != nullptr ? FLeft->Name() : "-");
  }

 private:
  TLink<TPeer> FLeft{this};
  TLink<TPeer> FRight{this};
};

int TPeer::Live = 0;

const TClassInfo& TPeer::StaticClassInfo() {
  using C = TPeer;
  static const TClassInfo Info = MakeClassInfo<C, TComponent>(
      "TPeer", {
                   Property("Left", &C::Left, &C::SetLeft, std::optional<TPeer*>(nullptr)),
                   Property("Right", &C::Right, &C::SetRight, std::optional<TPeer*>(nullptr)),
               });
  return Info;
}

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterClass(TPeer::StaticClassInfo());
    TPeer::Live = 0;
  }
  void TearDown() override {
    UnRegisterModuleClasses(nullptr);
    EXPECT_EQ(TPeer::Live, 0) << "components leaked or destroyed twice";
  }
};

TEST_F(LinkTest, TargetDestroyedFirstClearsTheLinkAfterTheHolderIsTold) {
  TPeer holder(nullptr);
  auto* target = new TPeer(nullptr);
  target->SetName("Target");
  TPeer other(nullptr);
  holder.SetLeft(target);
  holder.SetRight(&other);
  delete target;
  // Told once, with the link still pointing there; cleared afterwards, and
  // the other link untouched.
  EXPECT_EQ(holder.Told, (std::vector<std::string>{"Target"}));
  EXPECT_EQ(holder.SeenLeft, (std::vector<std::string>{"Target"}));
  EXPECT_EQ(holder.Left(), nullptr);
  EXPECT_EQ(holder.Right(), &other);
  EXPECT_TRUE(holder.LinksTo(&other));
  EXPECT_FALSE(holder.LinksTo(nullptr));
}

TEST_F(LinkTest, HolderDestroyedFirstLeavesTheTargetNothingToTell) {
  TPeer target(nullptr);
  {
    TPeer holder(nullptr);
    holder.SetLeft(&target);
    target.SetLeft(&holder);  // and back
  }
  EXPECT_EQ(target.Left(), nullptr);
  EXPECT_EQ(target.Told.size(), 1u);
  // Linked both ways inside one owner, in either order of creation.
  auto* owner = new TComponent(nullptr);
  auto* a = new TPeer(owner);
  auto* b = new TPeer(owner);
  a->SetLeft(b);
  b->SetLeft(a);
  b->SetRight(b);  // a link to its holder itself
  delete owner;
}

TEST_F(LinkTest, ReassignedLinkStopsListeningToItsFormerTarget) {
  TPeer holder(nullptr);
  auto* first = new TPeer(nullptr);
  auto* second = new TPeer(nullptr);
  holder.SetLeft(first);
  holder.SetLeft(first);  // the same target again changes nothing
  holder.SetLeft(second);
  delete first;
  EXPECT_TRUE(holder.Told.empty());
  EXPECT_EQ(holder.Left(), second);
  holder.SetLeft(nullptr);
  delete second;
  EXPECT_TRUE(holder.Told.empty());
}

TEST_F(LinkTest, SameTargetThroughTwoLinksStaysWatchedUntilBothMove) {
  TPeer holder(nullptr);
  auto* target = new TPeer(nullptr);
  holder.SetLeft(target);
  holder.SetRight(target);
  holder.SetLeft(nullptr);  // Right still points there
  EXPECT_TRUE(holder.LinksTo(target));
  delete target;
  EXPECT_EQ(holder.Told.size(), 1u);
  EXPECT_EQ(holder.Right(), nullptr);

  // Both links cleared by one destruction.
  auto* shared = new TPeer(nullptr);
  holder.SetLeft(shared);
  holder.SetRight(shared);
  delete shared;
  EXPECT_EQ(holder.Told.size(), 2u);
  EXPECT_EQ(holder.Left(), nullptr);
  EXPECT_EQ(holder.Right(), nullptr);
}

TEST_F(LinkTest, LinksAreStoredInFormsAndReadBackLive) {
  TComponent rack(nullptr);
  rack.SetName("Rack");
  auto* a = new TPeer(&rack);
  a->SetName("A");
  auto* b = new TPeer(&rack);
  b->SetName("B");
  a->SetLeft(b);
  a->SetRight(b);
  b->SetLeft(a);
  const std::string text = ComponentToString(rack);
  EXPECT_EQ(text,
            "object Rack: TComponent\n"
            "  object A: TPeer\n"
            "    Left = B\n"
            "    Right = B\n"
            "  end\n"
            "  object B: TPeer\n"
            "    Left = A\n"
            "  end\n"
            "end\n");

  // The whole rack read back: the links point at the new components and
  // clear themselves when those go.
  TComponent copy(nullptr);
  ReadRootComponent(text, copy);
  auto* a2 = dynamic_cast<TPeer*>(copy.FindComponent("A"));
  auto* b2 = dynamic_cast<TPeer*>(copy.FindComponent("B"));
  ASSERT_NE(a2, nullptr);
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(a2->Left(), b2);
  EXPECT_EQ(a2->Right(), b2);
  EXPECT_EQ(b2->Left(), a2);
  delete b2;
  EXPECT_EQ(a2->Left(), nullptr);
  EXPECT_EQ(a2->Right(), nullptr);
}

}  // namespace
}  // namespace vandrel
