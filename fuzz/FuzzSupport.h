// What every harness shares: quiet report handlers (a report is an expected
// answer to bad input, not a finding) and a scratch file per process for the
// readers that take a file name.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "dsp/kvxos.h"
#include "vandrel/platform/Dialogs.h"

namespace vandrel::fuzz {

// Every report is answered as the default handlers answer it (the button
// that lets processing continue), without printing.
inline void QuietReports() {
  SetMessageDlgHandler([](const std::string&, TMsgDlgType, TMsgDlgButtons Buttons, int) {
    const std::pair<TMsgDlgBtn, int> preference[] = {
        {mbOK, mrOk},         {mbYes, mrYes}, {mbIgnore, mrIgnore}, {mbRetry, mrRetry},
        {mbCancel, mrCancel}, {mbNo, mrNo},   {mbAbort, mrAbort}};
    for (const auto& [button, answer] : preference)
      if (Buttons & (1u << button)) return answer;
    return static_cast<int>(mrOk);
  });
  kvxOsSetMessageBox([](const char*, const char*, unsigned Style) -> int {
    return static_cast<int>((Style & 0xF) == KVXOS_MB_YESNO ? KVXOS_IDNO : KVXOS_IDOK);
  });
}

// Writes Data to a file of this process named with Ext and answers its
// path; the same path is reused by every input.
// The file lives in memory where the system allows (/dev/shm), and each
// input replaces it rather than truncating it: rewriting a truncated file
// makes some file systems flush it to disk on every close.
inline const std::string& ScratchFile(const uint8_t* Data, size_t Size, const char* Ext) {
  static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/vandrel_fuzz_" + std::to_string(static_cast<long>(getpid())) +
                                  Ext;
  static const bool removedAtExit = [] { return std::atexit([] { unlink(path.c_str()); }) == 0; }();
  (void)removedAtExit;
  unlink(path.c_str());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) __builtin_trap();  // no scratch file: nothing can be tested
  if (Size > 0 && std::fwrite(Data, 1, Size, f) != Size) __builtin_trap();
  std::fclose(f);
  return path;
}

}  // namespace vandrel::fuzz
