#pragma once
#include <cstdio>
#include <string>

// Why OpenRegularFile refused a file that exists but is no regular file.
inline constexpr const char* kNotARegularFile = "it is not a regular file";

// Opens `fileName` for reading bytes, but only when it is a regular file: a
// FIFO, a device or a folder could block the start up or never end. Never
// waits for a writer on the way. On failure returns null and sets `why` to
// the system's reason, or to kNotARegularFile. One file per platform holds
// it: file_check_posix.cpp and file_check_windows.cpp.
FILE* OpenRegularFile(const char* fileName, std::string* why);
