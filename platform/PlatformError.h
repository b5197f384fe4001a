// The calling thread's last system error number and its text.
#pragma once

#include <string>

int PlatformLastError();

// Our own reason, beyond the system's numbers: a name that exists but is a
// FIFO, device or socket where a regular file is needed.
constexpr int kErrorNotRegularFile = 0x10000;

std::string PlatformErrorText(int code);
