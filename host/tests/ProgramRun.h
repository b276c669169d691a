// Running the program vandrel from a test: its exit code, what it wrote to
// standard output and standard error, and its peak resident set.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace vandrel::testing {

struct TProgramRun {
  int Code = -1;  // -1: the program did not exit by itself
  std::string Out, Err;
  long PeakKiB = 0;  // the child's peak resident set
};

namespace program_run_detail {

// What a descriptor's file holds from its start.
inline std::string ReadBack(int Fd) {
  std::string text;
  char buffer[4096];
  lseek(Fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(Fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(Fd);
  return text;
}

}  // namespace program_run_detail

// Runs the program with Args, no shell between; what it writes goes to
// unnamed files, so that nothing appears in the folders a test looks at.
// The peak resident set comes from wait4: Linux carries the high-water mark
// across the spawn, so the figure is at least this test's own resident set
// at that moment (a few MB): it errs high, never low.
inline TProgramRun RunVandrel(const std::vector<std::string>& Args) {
  const int out = memfd_create("stdout", 0), err = memfd_create("stderr", 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  std::vector<std::string> all{VANDREL_PROGRAM};
  all.insert(all.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  TProgramRun r;
  pid_t pid = 0;
  if (out >= 0 && err >= 0 &&
      posix_spawn(&pid, VANDREL_PROGRAM, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
      r.Code = WEXITSTATUS(status);
      r.PeakKiB = usage.ru_maxrss;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  r.Out = program_run_detail::ReadBack(out);
  r.Err = program_run_detail::ReadBack(err);
  return r;
}

// The same for a command line written as one text, split at spaces (the
// tests' paths and values hold none).
inline TProgramRun RunVandrel(const std::string& Args) {
  std::vector<std::string> words;
  std::istringstream in(Args);
  for (std::string w; in >> w;) words.push_back(w);
  return RunVandrel(words);
}

}  // namespace vandrel::testing
