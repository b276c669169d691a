// vandrel: the host program. `vandrel <command> [options]`; see --help.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Command.h"
#include "Program.h"

int main(int argc, char** argv) {
  // RunProgram answers for every failure but one in copying the arguments.
  try {
    return vandrel::host::RunProgram(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vandrel: %s\n", e.what());
    return vandrel::host::exProcessing;
  }
}
