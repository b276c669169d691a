// A fixture base for tests that write files: a private folder named after the
// test, created before it and removed with its contents after it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace vandrel::testing {

class TempDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests are named "Name/0": one folder, not two.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    FDir = std::filesystem::temp_directory_path() /
           ("vandrel_" + name + "_" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(FDir);
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }

  std::string Path(const std::string& Name) const { return (FDir / Name).string(); }

  // Writes Bytes as they stand and answers the path.
  std::string Write(const std::string& Name, const std::string& Bytes) const {
    std::ofstream(Path(Name), std::ios::binary) << Bytes;
    return Path(Name);
  }

  static std::string Contents(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path FDir;
};

}  // namespace vandrel::testing
