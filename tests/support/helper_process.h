#pragma once
// A second process for tests across processes: a program started with one argument, driven one
// line at a time over its standard input and output.

#include <cstdint>
#include <string>

class HelperProcess {
 public:
  HelperProcess(const std::string& program, const std::string& argument);
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // Sends one line and returns the line that comes back; empty when the helper is gone.
  std::string Ask(const std::string& command);
  // Ends the helper at the end of its input and waits until it has exited.
  void Finish();
  // Kills the helper and waits until it has ended.
  void Kill();
  // Kills the helper and waits until it has ended, but keeps it known to the system (a zombie on
  // Linux, a process object on Windows) until the destructor lets it go.
  void KillAndLeaveUnreaped();

 private:
  void Reap();

  intptr_t process_ = -1;  // the process id on Linux, the process handle on Windows
  intptr_t to_ = -1;       // the writing end of the helper's input
  intptr_t from_ = -1;     // the reading end of its output
};
