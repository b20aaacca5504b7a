#pragma once
// The Windows shell's messages: the console the program was started from,
// or a message box once the process ends (RouteMessagesToConsoleOrBox in
// win32_shell.h), and the words for a failed Windows call.

#include <string>

namespace win32 {

// "WHAT failed (Windows error N)", from the calling thread's last error.
std::string LastErrorText(const char* what);

}  // namespace win32
