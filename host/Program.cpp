// The dispatch of `vandrel <command> [options]`: help, version, the command
// table, and the mapping of failures to exit codes.
#include "Program.h"

#include <atomic>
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

// The command whose reports the installed box prints, and the number of
// reports so far. The box is the process's, as is the command that runs.
std::atomic<const std::string*> gReportCommand{nullptr};
std::atomic<int> gReports{0};

std::string Collapsed(std::string Text) {
  std::string out;
  bool space = false;
  for (char c : Text) {
    if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

int PrintEngineReport(const char* Text, const char* Caption, unsigned Style) {
  const std::string* command = gReportCommand.load();
  const std::string line =
      EngineReportLine(command ? *command : "", Text ? Text : "", Caption ? Caption : "");
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  gReports.fetch_add(1);
  // The answer of a box no one is there to answer: the one that goes on.
  return (Style & 0x000F) == KVXOS_MB_YESNO ? KVXOS_IDNO : KVXOS_IDOK;
}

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
    TEngineReports reports(command->Name);
    const int code = command->Run(rest);
    return code == exSuccess && reports.Count() > 0 ? exProcessing : code;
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

std::string EngineReportLine(const std::string& Command, const std::string& Text,
                             const std::string& Caption) {
  const std::string prefix = (Command.empty() ? "vandrel" : "vandrel " + Command) + ": engine: ";
  // The box's question is for a person at the screen; the answer is given.
  std::string text = Text.substr(0, Text.find("\n\nErrMode="));
  // "ZEL Library Error: Bad argument": the status's text.
  const size_t colon = Caption.find(": ");
  const std::string status = colon == std::string::npos ? Caption : Caption.substr(colon + 2);
  // "in function [kvxfirh:381]:kvxsbFir():\n Null state pointer", and the
  // same "called from" for a report passed on.
  for (const char* lead : {"in function [", "called from ["}) {
    if (text.rfind(lead, 0) != 0) continue;
    const size_t place = std::string(lead).size();
    const size_t close = text.find("]:", place);
    const size_t call = close == std::string::npos ? close : text.find("():\n", close);
    if (call == std::string::npos) break;
    const std::string where = text.substr(place, close - place);
    const std::string operation = text.substr(close + 2, call - close - 2);
    std::string detail = Collapsed(text.substr(call + 4)) + " (" + operation + ", " + where;
    if (!status.empty()) detail += ", " + Collapsed(status);
    return prefix + detail + ")";
  }
  // Any other box (the last words before the engine ends the program).
  text = Collapsed(text);
  if (!status.empty() && status != Caption) text += " (" + Collapsed(status) + ")";
  return prefix + text;
}

TEngineReports::TEngineReports(const std::string& Command)
    : FCommand(Command),
      FPreviousCommand(gReportCommand.exchange(&FCommand)),
      FPrevious(kvxOsSetMessageBox(&PrintEngineReport)),
      FStart(gReports.load()) {}

TEngineReports::~TEngineReports() {
  kvxOsSetMessageBox(FPrevious);
  gReportCommand.store(FPreviousCommand);
}

int TEngineReports::Count() const {
  return gReports.load() - FStart;
}

int RunProgram(const std::vector<std::string>& Args, TRunMode Mode) {
  try {
    return Dispatch(Args, Mode);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vandrel: %s\n", e.what());
    return exProcessing;
  }
}

}  // namespace vandrel::host
