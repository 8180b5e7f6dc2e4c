#pragma once
// A second process that holds a NamedLock of its own, driven over pipes: the helper executable
// tests/jobs/named_lock_helper, whose names live in the directory it is given. Its commands, one a
// line: create NAME | open NAME | acquire MS | release | close; it answers "ok" or "no".

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The path of the helper executable comes from the test's build: NAMED_LOCK_HELPER.

class HelperProcess {
 public:
  explicit HelperProcess(const std::string& directory) {
    std::signal(SIGPIPE, SIG_IGN);  // a dead helper shows as a failed Ask, not as our death
    int input[2];
    int output[2];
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
    std::string program = NAMED_LOCK_HELPER;
    char* argv[] = {program.data(), const_cast<char*>(directory.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    to_ = input[1];
    from_ = output[0];
  }
  ~HelperProcess() {
    Finish();
    if (from_ >= 0) close(from_);
  }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // "ok" or "no"; empty when the helper is gone.
  std::string Ask(const std::string& command) {
    const std::string line = command + "\n";
    if (to_ < 0 || write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      return "";
    }
    std::string answer;
    char c;
    while (read(from_, &c, 1) == 1) {
      if (c == '\n') return answer;
      answer += c;
    }
    return "";
  }

  // Ends the helper at the end of its input and waits until it has exited.
  void Finish() {
    if (to_ >= 0) close(to_);
    to_ = -1;
    Reap();
  }

  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Reap();
  }

  // Kills the helper and waits until it has ended, but leaves it a zombie until the destructor
  // reaps it.
  void KillAndLeaveUnreaped() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    siginfo_t info;
    waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
  }

 private:
  void Reap() {
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};
