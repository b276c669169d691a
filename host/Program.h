// The dispatch of the host program `vandrel`, apart from main() so that
// another program (a test, a fuzzing harness) can run a command line
// in-process by linking vandrel_host_core.
#pragma once

#include <string>
#include <vector>

namespace vandrel::host {

enum class TRunMode {
  // What the program does.
  Run,
  // Everything up to the end of the argument checks as in Run: --help,
  // --version, an unknown command, every option's parsing and validation
  // with its message and exit code. Then the command answers exSuccess
  // where its work would begin: no file is opened, created or looked at, no
  // analysis runs, nothing is allocated in proportion to a number on the
  // command line. What a check needs a file or the signal for is left out:
  // a command line that passes may still fail in Run on a missing, damaged
  // or short recording, an unreadable setup or a filter band beyond the
  // signal's Nyquist frequency. An input recording's extension is checked,
  // as Run does once it has found the file.
  CheckOnly
};

// Runs `vandrel Args...` (Args without the program's name) and answers its
// exit code, a TExitCode. Output goes to standard output and standard error.
int RunProgram(const std::vector<std::string>& Args, TRunMode Mode = TRunMode::Run);

}  // namespace vandrel::host
