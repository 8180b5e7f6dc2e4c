/*
 * Starts the helper with posix_spawn, its standard input and output tied to two pipes, and trades
 * single lines with it. When a pipe cannot be made or the program cannot be started, Ask returns
 * an empty string.
 */
#include "tests/support/helper_process.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

int Fd(intptr_t value) { return static_cast<int>(value); }
pid_t Pid(intptr_t value) { return static_cast<pid_t>(value); }

}  // namespace

HelperProcess::HelperProcess(const std::string& program, const std::string& argument) {
  std::signal(SIGPIPE, SIG_IGN);  // a dead helper shows as a failed Ask, not as our death
  int input[2];
  int output[2];
  // The child's copies on descriptors 0 and 1 lose close-on-exec, the originals keep it. A helper
  // that inherited the writing end of its own input would never see that input end.
  if (pipe2(input, O_CLOEXEC) != 0) return;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  std::string path = program;
  std::string parameter = argument;
  char* argv[] = {path.data(), parameter.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  // With a copy of this end open here, the read in Ask would never come to an end after the helper
  // died.
  close(output[1]);
  process_ = pid;
  to_ = input[1];
  from_ = output[0];
}

HelperProcess::~HelperProcess() {
  Finish();
  if (from_ >= 0) close(Fd(from_));
}

std::string HelperProcess::Ask(const std::string& command) {
  const std::string line = command + "\n";
  if (to_ < 0 || write(Fd(to_), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    return "";
  }
  std::string answer;
  char c;
  while (read(Fd(from_), &c, 1) == 1) {
    if (c == '\n') return answer;
    answer += c;
  }
  return "";
}

void HelperProcess::Finish() {
  // Closed before the wait: a helper still reading its input would otherwise never exit.
  if (to_ >= 0) close(Fd(to_));
  to_ = -1;
  Reap();
}

void HelperProcess::Kill() {
  if (process_ > 0) kill(Pid(process_), SIGKILL);
  Reap();
}

void HelperProcess::KillAndLeaveUnreaped() {
  if (process_ <= 0) return;
  kill(Pid(process_), SIGKILL);
  siginfo_t info;
  // WNOWAIT leaves the status uncollected and process_ set, so the later Reap can still collect
  // it.
  waitid(P_PID, static_cast<id_t>(process_), &info, WEXITED | WNOWAIT);
}

void HelperProcess::Reap() {
  if (process_ > 0) waitpid(Pid(process_), nullptr, 0);
  process_ = -1;
}
