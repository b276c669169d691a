// Readers and reader lists never keep a reference to a destroyed component.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "vandrel/Storing.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/FormStorage.h"

namespace vandrel {
namespace {

// A point, a host-made reader and a list (holding that reader and one of its
// own) destroyed in every order: the readers forget a destroyed point, the
// list forgets a destroyed reader, and playing with what is left does
// nothing harmful (run under AddressSanitizer).
TEST(ReaderLinks, DestroyedInEveryOrder) {
  std::array<int, 3> order{0, 1, 2};  // 0 point, 1 reader, 2 list
  do {
    auto point = std::make_unique<TSpectrumPoint>();
    auto reader = std::make_unique<TFileStoring>();
    auto list = std::make_unique<TFileStoringList>();
    reader->SetMPoint(point.get());
    reader->SetFileName(::testing::TempDir() + "reader_links_missing.sgl");
    list->Add(reader.get());
    TFileStoring* own = list->AddStorage(point.get());
    for (int step : order) {
      if (step == 0) {
        point.reset();
        if (reader) {
          EXPECT_EQ(reader->MPoint(), nullptr);
        }
        if (list) {
          EXPECT_EQ(own->MPoint(), nullptr);
        }
      } else if (step == 1) {
        if (reader) {
          delete reader.release();
          if (list) {
            ASSERT_EQ(list->Count(), 1);
            EXPECT_EQ(list->Value(0), own);
          }
        }
      } else {
        list.reset();
        (void)reader.release();  // the list destroyed what it held
      }
      if (list) {
        list->ProcessRecord(1);
        list->SetMPoint(point.get());
        list->SetMPoint(nullptr);
      }
      if (reader) reader->ProcessRecord(1);
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ReaderLinks, ReassigningThePointMovesTheLink) {
  TSpectrumPoint kept;
  TFileStoring reader;
  {
    TSpectrumPoint first;
    reader.SetMPoint(&first);
    reader.SetMPoint(&kept);
  }
  EXPECT_EQ(reader.MPoint(), &kept);  // destroying the former point changes nothing
}

// A reader that owns another listed reader takes it along; the list destroys
// nothing twice.
TEST(ReaderLinks, ListedReadersOwningEachOther) {
  auto list = std::make_unique<TFileStoringList>();
  TFileStoring* parent = list->AddStorage(nullptr);
  auto* child = new TFileStoring(parent);
  list->Add(child);
  list->Add(parent);
  list.reset();
  SUCCEED();
}

TEST(ReaderLinks, AFormKeepsTheListsReaders) {
  RegisterClass(TComponent::StaticClassInfo());
  RegisterClass(TFileStoringList::StaticClassInfo());
  RegisterClass(TFileStoring::StaticClassInfo());
  std::string text;
  {
    TComponent form(nullptr);
    form.SetName("Form1");
    auto* list = new TFileStoringList(&form);
    list->SetName("Readers");
    list->AddStorage(nullptr);
    list->AddStorage(nullptr)->SetName("Second");
    text = ComponentToString(form);
  }
  std::unique_ptr<TComponent> form(StringToComponent(text, nullptr));
  auto* list = dynamic_cast<TFileStoringList*>(form->FindComponent("Readers"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Value(1)->Name(), "Second");
  EXPECT_EQ(ComponentToString(*form), text);
  UnRegisterModuleClasses(nullptr);
}

}  // namespace
}  // namespace vandrel
