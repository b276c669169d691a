// Components that choose which of their owned components a form stores with
// them (GetChildren) and take back what the reader creates for them
// (AdoptChild).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/Component.h"
#include "vandrel/platform/FormStorage.h"

namespace vandrel {
namespace {

// Counts live TItem and TShelf objects. SetUp resets it and TearDown requires zero, which catches
// both leaks and double deletes.
int Live = 0;

class TItem : public TComponent {
  VANDREL_CLASS_INFO()

 public:
  explicit TItem(TComponent* AOwner) : TComponent(AOwner) { ++Live; }
  ~TItem() override { --Live; }

  TItem* Peer() const { return FPeer; }
  void SetPeer(TItem* Value) { FPeer = Value; }
  int32_t Size() const { return FSize; }
  void SetSize(int32_t Value) { FSize = Value; }

 private:
  TItem* FPeer = nullptr;
  int32_t FSize = 0;
};

const TClassInfo& TItem::StaticClassInfo() {
  using C = TItem;
  // Both properties declare defaults, nullptr and 0, and a property at its default is left out of
  // the form. That is why item A is written as an empty object block.
  static const TClassInfo Info = MakeClassInfo<C, TComponent>(
      "TItem", {Property("Peer", &C::Peer, &C::SetPeer, std::optional<TItem*>(nullptr)),
                Property("Size", &C::Size, &C::SetSize, std::optional<int32_t>(0))});
  return Info;
}

// Keeps an ordered selection of the items it owns; only the selection is
// stored, in its own order. Items of size 13 are refused when read back.
class TShelf : public TComponent {
  VANDREL_CLASS_INFO()

 public:
  explicit TShelf(TComponent* AOwner) : TComponent(AOwner) { ++Live; }
  ~TShelf() override { --Live; }

  std::vector<TItem*> Items;
  bool GiveStranger = false;
  TItem* Stranger = nullptr;

  // The order of Children decides the order in the form. Stranger lets a test hand over a
  // component that is not a proper child.
  void GetChildren(std::vector<TComponent*>& Children) const override {
    Children.insert(Children.end(), Items.begin(), Items.end());
    if (GiveStranger) Children.push_back(Stranger);
  }
  // The reader hands over every child it creates for the shelf. Throwing aborts the read, and
  // children that are not TItem are accepted without being kept.
  void AdoptChild(TComponent* Child) override {
    auto* item = dynamic_cast<TItem*>(Child);
    if (item != nullptr && item->Size() == 13) throw EConvertError("unlucky item");
    if (item != nullptr) Items.push_back(item);
  }
};

const TClassInfo& TShelf::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TShelf, TComponent>("TShelf", {});
  return Info;
}

class FormChildrenTest : public ::testing::Test {
 protected:
  // Registration lets the reader create TComponent, TItem and TShelf from their class names in the
  // text.
  void SetUp() override {
    RegisterClass(TComponent::StaticClassInfo());
    RegisterClass(TItem::StaticClassInfo());
    RegisterClass(TShelf::StaticClassInfo());
    Live = 0;
  }
  void TearDown() override {
    UnRegisterModuleClasses(nullptr);
    EXPECT_EQ(Live, 0) << "components leaked or destroyed twice";
  }
};

// c has no name, so it is written as "object TItem". Its Peer is written as the path "Shelf.A"
// because A is owned by the shelf, not by the form.
TEST_F(FormChildrenTest, StoredInTheComponentsOrderAndTakenBack) {
  std::string text;
  {
    TComponent form(nullptr);
    form.SetName("Form1");
    auto* shelf = new TShelf(&form);
    shelf->SetName("Shelf");
    auto* a = new TItem(shelf);
    a->SetName("A");
    auto* hidden = new TItem(shelf);  // owned, not selected: not stored
    hidden->SetSize(99);
    auto* c = new TItem(shelf);
    c->SetSize(3);
    c->SetPeer(a);
    shelf->Items = {c, a};
    text = ComponentToString(form);
  }
  EXPECT_EQ(text,
            "object Form1: TComponent\n"
            "  object Shelf: TShelf\n"
            "    object TItem\n"
            "      Peer = Shelf.A\n"
            "      Size = 3\n"
            "    end\n"
            "    object A: TItem\n"
            "    end\n"
            "  end\n"
            "end\n");

  // With no owner, the read root belongs to the unique_ptr, and its destruction must bring Live
  // back to zero.
  std::unique_ptr<TComponent> form(StringToComponent(text, nullptr));
  auto* shelf = dynamic_cast<TShelf*>(form->FindComponent("Shelf"));
  ASSERT_NE(shelf, nullptr);
  ASSERT_EQ(shelf->Items.size(), 2u);
  EXPECT_EQ(shelf->Items[0]->Size(), 3);
  EXPECT_EQ(shelf->Items[0]->Peer(), shelf->Items[1]) << "taken back after references are set";
  EXPECT_EQ(shelf->Items[1]->Name(), "A");
  // Writing the read-back form gives identical text, so the round trip loses nothing.
  EXPECT_EQ(ComponentToString(*form), text);

  // Reading into an existing shelf appends what the form holds.
  ReadRootComponent(
      "object Shelf: TShelf\n"
      "  object B: TItem\n"
      "  end\n"
      "end\n",
      *shelf);
  ASSERT_EQ(shelf->Items.size(), 3u);
  EXPECT_EQ(shelf->Items[2]->Name(), "B");
}

// Left is owned by the shelf but not among its children, so the form cannot name it, and writing a
// reference to it fails.
TEST_F(FormChildrenTest, WhatIsNotStoredCannotBeReferencedOrGiven) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* shelf = new TShelf(&form);
  shelf->SetName("Shelf");
  auto* left = new TItem(shelf);  // owned by the shelf, not stored with it
  left->SetName("Left");
  auto* user = new TItem(&form);
  user->SetName("User");
  user->SetPeer(left);
  EXPECT_THROW(ComponentToString(form), EWriteError);
  user->SetPeer(nullptr);

  // A child that the shelf does not own, or one given twice.
  shelf->Stranger = user;
  shelf->GiveStranger = true;
  EXPECT_THROW(ComponentToString(form), EWriteError);
  shelf->Stranger = left;
  shelf->Items = {left};
  // left is now given twice, once from Items and once as Stranger, which is also refused.
  EXPECT_THROW(ComponentToString(form), EWriteError);
  shelf->GiveStranger = false;
  EXPECT_NO_THROW(ComponentToString(form));
}

TEST_F(FormChildrenTest, ARefusedChildUndoesTheRead) {
  const char* const text =
      "object Form1: TComponent\n"
      "  object Shelf: TShelf\n"
      "    object TItem\n"
      "      Size = 13\n"
      "    end\n"
      "  end\n"
      "end\n";
  try {
    StringToComponent(text, nullptr);
    ADD_FAILURE() << "read";
  } catch (const EParserError& e) {
    EXPECT_EQ(e.Line(), 3);
    EXPECT_NE(std::string(e.what()).find("unlucky item"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vandrel
