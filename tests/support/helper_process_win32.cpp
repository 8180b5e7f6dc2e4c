/*
 * Starts the helper with CreateProcessA over two anonymous pipes and trades single lines with it.
 * The value -1 marks a member that holds no handle, which lets Finish, Kill and the destructor
 * follow one another without closing a handle twice.
 */
#include "tests/support/helper_process.h"

#include <windows.h>

namespace {

HANDLE Handle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }
intptr_t Value(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

// A pipe whose one end the child inherits; the other end stays with this process alone.
bool Pipe(HANDLE& read, HANDLE& write, bool childReads) {
  // CreatePipe makes both ends inheritable, so the parent's end has the flag taken away again. A
  // child holding the writing end of its own input would never see that input end.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

HelperProcess::HelperProcess(const std::string& program, const std::string& argument) {
  HANDLE childInput, toChild, fromChild, childOutput;
  if (!Pipe(childInput, toChild, true)) return;
  if (!Pipe(fromChild, childOutput, false)) {
    CloseHandle(childInput);
    CloseHandle(toChild);
    return;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // Both parts are quoted so that a path with spaces stays one argument: a b.exe and x become "a
  // b.exe" "x".
  std::string commandLine = "\"" + program + "\" \"" + argument + "\"";
  PROCESS_INFORMATION started{};
  if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     nullptr, &startup, &started)) {
    CloseHandle(started.hThread);
    process_ = Value(started.hProcess);
  }
  // The parent's copies of the child's ends go even when the start failed; the pipes then have no
  // partner, so WriteFile in Ask fails and the answer is empty.
  CloseHandle(childInput);
  CloseHandle(childOutput);
  to_ = Value(toChild);
  from_ = Value(fromChild);
}

HelperProcess::~HelperProcess() {
  Finish();
  if (from_ != -1) CloseHandle(Handle(from_));
}

std::string HelperProcess::Ask(const std::string& command) {
  const std::string line = command + "\n";
  DWORD written = 0;
  if (to_ == -1 || !WriteFile(Handle(to_), line.data(), static_cast<DWORD>(line.size()), &written,
                              nullptr) ||
      written != line.size()) {
    return "";
  }
  std::string answer;
  char c;
  DWORD got = 0;
  while (ReadFile(Handle(from_), &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') return answer;
    if (c != '\r') answer += c;  // the helper's standard output is in text mode
  }
  return "";
}

void HelperProcess::Finish() {
  if (to_ != -1) CloseHandle(Handle(to_));
  to_ = -1;
  Reap();
}

void HelperProcess::Kill() {
  if (process_ != -1) TerminateProcess(Handle(process_), 1);
  Reap();
}

void HelperProcess::KillAndLeaveUnreaped() {
  if (process_ == -1) return;
  TerminateProcess(Handle(process_), 1);
  // TerminateProcess only begins the ending, so the wait is needed. The handle stays open, which
  // keeps the process object until Reap closes it.
  WaitForSingleObject(Handle(process_), INFINITE);
}

void HelperProcess::Reap() {
  if (process_ == -1) return;
  WaitForSingleObject(Handle(process_), INFINITE);
  CloseHandle(Handle(process_));
  process_ = -1;
}
