/*
 * Shows messages through one replaceable handler. MessageDlg forwards every call to the current
 * handler; the default one writes "Caption: message" to stderr and answers without waiting for a
 * user, choosing the first button of a fixed preference order that the caller offered.
 * SetMessageDlgHandler swaps the handler and hands back the previous one.
 */
#include "vandrel/platform/Dialogs.h"

#include <cstdio>
#include <utility>

namespace vandrel {

namespace {

const char* TypeCaption(TMsgDlgType t) {
  switch (t) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirm";
    default:
      return "Message";
  }
}

// The answer that lets processing go on.
int ContinuingAnswer(TMsgDlgButtons Buttons) {
  // Order of preference: OK, Yes, Ignore, Retry, Cancel, No, Abort. Example: buttons {Yes, No}
  // give mrYes; {Cancel, No} give mrCancel; an empty set gives mrOk.
  static const std::pair<TMsgDlgBtn, TModalResult> preference[] = {
      {mbOK, mrOk},         {mbYes, mrYes}, {mbIgnore, mrIgnore}, {mbRetry, mrRetry},
      {mbCancel, mrCancel}, {mbNo, mrNo},   {mbAbort, mrAbort}};
  for (auto [btn, result] : preference)
    if (Buttons & MsgDlgButton(btn)) return result;
  return mrOk;
}

int DefaultHandler(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  std::fprintf(stderr, "%s: %s\n", TypeCaption(DlgType), Msg.c_str());
  return ContinuingAnswer(Buttons);
}

TMessageDlgHandler& CurrentHandler() {
  static TMessageDlgHandler handler = DefaultHandler;
  return handler;
}

}  // namespace

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  return CurrentHandler()(Msg, DlgType, Buttons, HelpCtx);
}

TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler Handler) {
  TMessageDlgHandler previous = std::move(CurrentHandler());
  // An empty handler restores the default instead of leaving nothing to call; returning the
  // previous one lets a caller put it back later.
  CurrentHandler() = Handler ? std::move(Handler) : TMessageDlgHandler(DefaultHandler);
  return previous;
}

}  // namespace vandrel
