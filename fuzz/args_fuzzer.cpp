// Fuzzes the host program's command line: the input is split at zero bytes
// into arguments, which are checked as the program checks them (help texts,
// versions, every command's options and their messages), without the work
// that would follow. The program's output goes to /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../host/Command.h"
#include "../host/Program.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vandrel::fuzz::QuietReports();
  // The harness's own output (libFuzzer writes to standard error) stays; the
  // program's standard output is discarded.
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<std::string> args;
  std::string current;
  for (size_t i = 0; i < Size; ++i) {
    if (Data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(Data[i]));
    }
  }
  if (!current.empty() || args.empty()) args.push_back(current);
  if (args.size() > 64) return -1;
  const int code = vandrel::host::RunProgram(args, vandrel::host::TRunMode::CheckOnly);
  if (code < vandrel::host::exSuccess || code > vandrel::host::exAlarm) __builtin_trap();
  return 0;
}
