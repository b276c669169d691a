// The host program's subcommands. Each lives in its own file
// (host/<Name>Command.cpp) defining `extern const TCommand <Name>Command`,
// and has one entry in the table of host/Commands.cpp.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace vandrel::host {

// Exit codes; main() maps every failure to one of them.
enum TExitCode {
  exSuccess = 0,
  exUsage = 1,
  exInputOutput = 2,
  exProcessing = 3,
  // Not a failure: a monitored value reached its alarm threshold, so that a
  // script can act on it.
  exAlarm = 4
};

// A command line the program cannot act on; main() prints the message and
// the command's usage and exits with exUsage.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TCommand {
  const char* Name;
  const char* Summary;  // one line for `vandrel --help`
  const char* Usage;    // the full text for `vandrel <name> --help`
  // Makes the checks of Run that need the arguments alone, in Run's order,
  // and raises what Run raises for them (EUsageError). Opens, creates and
  // looks at no file, runs no analysis and allocates nothing in proportion
  // to a number on the command line. An input file's extension is checked
  // here, although Run first makes sure that the file exists.
  void (*Check)(const std::vector<std::string>& Args);
  // Runs with the arguments after the command's name; returns a TExitCode.
  // Data goes to standard output, diagnostics to standard error.
  int (*Run)(const std::vector<std::string>& Args);
};

// Every subcommand, in the order `vandrel --help` lists them.
const std::vector<const TCommand*>& Commands();

// Walks a command's arguments: options with values as "--name VALUE" or
// "--name=VALUE", flags as "--name", positional arguments in order. "--"
// ends the options: every argument after it is positional, even one that
// begins with "-".
class TArgs {
 public:
  explicit TArgs(const std::vector<std::string>& Args) : FArgs(Args) {}
  // True while arguments remain; Next() then moves to the next one.
  bool More();
  const std::string& Next();
  // True when the current argument is option Name; Value() then gives its
  // value (raises EUsageError when there is none).
  bool Is(const std::string& Name);
  std::string Value();
  // True when the current argument looks like an option ("-x", "--name")
  // and comes before "--"; a command refuses the ones it does not know.
  bool IsOption() const;

 private:
  const std::vector<std::string>& FArgs;
  size_t FPos = 0;
  bool FOptionsEnded = false;
  std::string FCurrent;
  std::string FInlineValue;
  bool FHasInline = false;
};

}  // namespace vandrel::host
