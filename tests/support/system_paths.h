#pragma once
// Files of the system that tests need for failures they cannot build themselves: a device, a
// device on which every write fails for want of space, and a file whose reads fail.

#ifdef _WIN32
constexpr const char* kDevicePath = "NUL";
constexpr const char* kNullDevicePath = "NUL";
// Under Wine the Linux file system is drive Z:; Windows itself has no such files.
constexpr const char* kFullDevicePath = "Z:/dev/full";
constexpr const char* kUnreadablePath = "Z:/proc/self/mem";  // reading address 0 fails
#else
constexpr const char* kDevicePath = "/dev/zero";
constexpr const char* kNullDevicePath = "/dev/null";
constexpr const char* kFullDevicePath = "/dev/full";
constexpr const char* kUnreadablePath = "/proc/self/mem";  // reading address 0 fails
#endif

// Whether kFullDevicePath and kUnreadablePath are there: on Linux, and on Windows under Wine.
bool HasLinuxDevices();
