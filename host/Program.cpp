// The dispatch of `vandrel <command> [options]`: help, version, the command
// table, and the mapping of failures to exit codes.
#include "Program.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Command.h"
#include "dsp/kvxos.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/FileStream.h"
#include "vandrel/platform/Package.h"

#ifndef VANDREL_VERSION
#define VANDREL_VERSION "unknown"
#endif

namespace vandrel::host {
namespace {

void PrintHelp(std::FILE* To) {
  std::fprintf(To,
               "usage: vandrel <command> [options]\n"
               "       vandrel <command> --help\n"
               "       vandrel --help | --version\n"
               "\n"
               "Signal analysis for measurement and condition monitoring.\n"
               "\n"
               "commands:\n");
  for (const TCommand* c : Commands()) std::fprintf(To, "  %-10s %s\n", c->Name, c->Summary);
  std::fprintf(To,
               "\n"
               "exit codes: 0 success, 1 usage, 2 input/output, 3 processing,\n"
               "            4 a record reached the alarm level (monitor)\n");
}

const TCommand* FindCommand(const std::string& Name) {
  for (const TCommand* c : Commands())
    if (Name == c->Name) return c;
  return nullptr;
}

bool WantsHelp(const std::vector<std::string>& Args) {
  for (const std::string& a : Args) {
    if (a == "--") return false;  // what follows is not an option
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

// A usage error is one line and a pointer to the help, not the whole help.
void PrintUsageHint(const std::string& Message, const std::string& Command) {
  const std::string prefix = Command.empty() ? "vandrel" : "vandrel " + Command;
  std::fprintf(stderr, "%s: %s\nsee %s --help\n", prefix.c_str(), Message.c_str(), prefix.c_str());
}

// Failures of a command become exit codes here, any other in RunProgram.
int Dispatch(const std::vector<std::string>& Args, TRunMode Mode) {
  if (Args.empty()) {
    std::fputs("usage: vandrel <command> [options]\nsee vandrel --help\n", stderr);
    return exUsage;
  }
  const std::string& first = Args[0];
  if (first == "--help" || first == "-h") {
    PrintHelp(stdout);
    return exSuccess;
  }
  if (first == "--version") {
    std::printf("vandrel %s\nengine dsp %s, processor build %s, platform %d\n", VANDREL_VERSION,
                VANDREL_VERSION, kvxOsBuildName(kvxOsBuild()), kvxOsPlatformId());
    return exSuccess;
  }
  const TCommand* command = FindCommand(first);
  if (command == nullptr) {
    PrintUsageHint("unknown command '" + first + "'", "");
    return exUsage;
  }
  const std::vector<std::string> rest(Args.begin() + 1, Args.end());
  if (WantsHelp(rest)) {
    std::fputs(command->Usage, stdout);
    return exSuccess;
  }
  try {
    if (Mode == TRunMode::CheckOnly) {
      command->Check(rest);
      return exSuccess;
    }
    return command->Run(rest);
  } catch (const EUsageError& e) {
    PrintUsageHint(e.what(), command->Name);
    return exUsage;
  } catch (const EInOutError& e) {
    std::fprintf(stderr, "vandrel %s: %s\n", command->Name, e.what());
    return exInputOutput;
  } catch (const EPackageError& e) {
    std::fprintf(stderr, "vandrel %s: %s\n", command->Name, e.what());
    return exInputOutput;
  } catch (const EStreamError& e) {  // unreadable files and forms included
    std::fprintf(stderr, "vandrel %s: %s\n", command->Name, e.what());
    return exInputOutput;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vandrel %s: %s\n", command->Name, e.what());
    return exProcessing;
  }
}

}  // namespace

int RunProgram(const std::vector<std::string>& Args, TRunMode Mode) {
  try {
    return Dispatch(Args, Mode);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vandrel: %s\n", e.what());
    return exProcessing;
  }
}

}  // namespace vandrel::host
