// The dispatch of the host program `vandrel`, apart from main() so that
// another program (a test, a fuzzing harness) can run a command line
// in-process by linking vandrel_host_core.
#pragma once

#include <string>
#include <vector>

#include "dsp/kvxos.h"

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
  // signal's Nyquist frequency (a monitor's band or fault frequency
  // included). An input recording's extension is checked,
  // as Run does once it has found the file.
  CheckOnly
};

// While alive, the engine's error reports reach the user as one line on
// standard error, "vandrel <Command>: engine: <message> (<operation>,
// <source>:<line>, <status>)", instead of a box that asks whether to end the
// program. The answer given is the one the engine takes when no one is there
// to answer: go on (the operation returns without effect). RunProgram keeps
// one for the command it runs and answers exProcessing for a command that
// succeeded after a report. The box is the process's: one at a time, on
// one thread.
class TEngineReports {
 public:
  explicit TEngineReports(const std::string& Command);
  ~TEngineReports();
  TEngineReports(const TEngineReports&) = delete;
  TEngineReports& operator=(const TEngineReports&) = delete;
  // Reports received since construction.
  int Count() const;

 private:
  std::string FCommand;
  const std::string* FPreviousCommand;
  KvxOsMessageBoxFn FPrevious;
  int FStart;
};

// The line that TEngineReports prints for a box of the engine with Text and
// Caption (without the newline).
std::string EngineReportLine(const std::string& Command, const std::string& Text,
                             const std::string& Caption);

// Runs `vandrel Args...` (Args without the program's name) and answers its
// exit code, a TExitCode. Output goes to standard output and standard error.
int RunProgram(const std::vector<std::string>& Args, TRunMode Mode = TRunMode::Run);

}  // namespace vandrel::host
