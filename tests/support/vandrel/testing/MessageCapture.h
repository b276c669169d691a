// Test helper: captures the texts shown through MessageDlg while it lives.
#pragma once

#include <string>
#include <vector>

#include "vandrel/platform/Dialogs.h"

namespace vandrel::testing {

class MessageCapture {
 public:
  // Installs a handler that records each message's text, type, buttons and help context at the
  // same index of four vectors and answers mrOk at once, so no dialog waits for input; the handler
  // it replaces is kept in FPrevious.
  MessageCapture() {
    FPrevious = SetMessageDlgHandler(
        [this](const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons, int HelpCtx) {
          FMessages.push_back(Msg);
          FTypes.push_back(Type);
          FButtons.push_back(Buttons);
          FHelpContexts.push_back(HelpCtx);
          return static_cast<int>(mrOk);
        });
  }
  // Reinstates the handler saved at construction, so nested captures must end in the reverse order
  // of their creation.
  ~MessageCapture() { SetMessageDlgHandler(FPrevious); }
  // The installed handler holds this, so a copy would never be the object that receives messages.
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  const std::vector<std::string>& Messages() const { return FMessages; }
  const std::vector<TMsgDlgType>& Types() const { return FTypes; }
  const std::vector<TMsgDlgButtons>& Buttons() const { return FButtons; }
  const std::vector<int>& HelpContexts() const { return FHelpContexts; }
  // The last message, or "" when none was shown.
  std::string Last() const { return FMessages.empty() ? std::string() : FMessages.back(); }
  // Empties all four vectors together to keep their indexes aligned.
  void Clear() {
    FMessages.clear();
    FTypes.clear();
    FButtons.clear();
    FHelpContexts.clear();
  }

 private:
  TMessageDlgHandler FPrevious;
  std::vector<std::string> FMessages;
  std::vector<TMsgDlgType> FTypes;
  std::vector<TMsgDlgButtons> FButtons;
  std::vector<int> FHelpContexts;
};

}  // namespace vandrel::testing
