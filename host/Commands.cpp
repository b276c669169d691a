/*
 * Builds the subcommand table from one X-macro list and implements TArgs, a cursor over a
 * command's arguments. The table is a static vector built on the first call to Commands(). More
 * consumes a "--" once. Next moves the cursor and drops any inline value. Is splits "--name=VALUE"
 * into the option and its value, so Value must follow a successful Is; it takes that inline value
 * or the next argument.
 */
#include "Command.h"

// The subcommands, in the order `vandrel --help` lists them. To add one,
// write host/<Name>Command.cpp defining
// `extern const vandrel::host::TCommand <Name>Command` and add X(<Name>) here.
#define VANDREL_HOST_COMMANDS(X) \
  X(Palette)                     \
  X(Info)                        \
  X(Spectrum)                    \
  X(Generate)                    \
  X(Filter)                      \
  X(Monitor)                     \
  X(SaveSetup)                   \
  X(Run)

namespace vandrel::host {

#define VANDREL_DECLARE_COMMAND(Name) extern const TCommand Name##Command;
VANDREL_HOST_COMMANDS(VANDREL_DECLARE_COMMAND)
#undef VANDREL_DECLARE_COMMAND

const std::vector<const TCommand*>& Commands() {
#define VANDREL_LIST_COMMAND(Name) &Name##Command,
  static const std::vector<const TCommand*> commands = {
      VANDREL_HOST_COMMANDS(VANDREL_LIST_COMMAND)};
#undef VANDREL_LIST_COMMAND
  return commands;
}

bool TArgs::More() {
  // Only the first "--" is consumed; once options have ended, a later "--" comes back as a
  // positional argument.
  if (!FOptionsEnded && FPos < FArgs.size() && FArgs[FPos] == "--") {
    FOptionsEnded = true;
    ++FPos;
  }
  return FPos < FArgs.size();
}

const std::string& TArgs::Next() {
  // More skips a "--" at the cursor before the argument is taken; callers must have seen More()
  // return true.
  More();
  FCurrent = FArgs[FPos++];
  FHasInline = false;
  FInlineValue.clear();
  return FCurrent;
}

bool TArgs::IsOption() const {
  return !FOptionsEnded && FCurrent.size() > 1 && FCurrent[0] == '-';
}

bool TArgs::Is(const std::string& Name) {
  if (FOptionsEnded) return false;
  if (FCurrent == Name) return true;
  // Matches by prefix plus '=': for Name "--type", "--type=lowpass" stores "lowpass" and sets the
  // current argument to "--type", so messages name the option alone; "--typex" does not match.
  if (FCurrent.size() > Name.size() && FCurrent.compare(0, Name.size(), Name) == 0 &&
      FCurrent[Name.size()] == '=') {
    FHasInline = true;
    FInlineValue = FCurrent.substr(Name.size() + 1);
    FCurrent = Name;
    return true;
  }
  return false;
}

std::string TArgs::Value() {
  if (FHasInline) {
    if (FInlineValue.empty()) throw EUsageError("option " + FCurrent + " needs a value");
    return FInlineValue;
  }
  // Without an inline value the next argument is the value, even one starting with "-"; More skips
  // a "--" first, so "--type -- x" yields "x".
  if (!More()) throw EUsageError("option " + FCurrent + " needs a value");
  std::string v = FArgs[FPos++];
  if (v.empty()) throw EUsageError("option " + FCurrent + " needs a value");
  return v;
}

}  // namespace vandrel::host
