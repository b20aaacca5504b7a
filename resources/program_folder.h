#pragma once
#include <string>

// The folder that holds the running program's own file, found from the
// system and not from argv[0], which a caller may set to anything; empty
// where the system does not tell. One file per platform holds it:
// program_folder_posix.cpp and program_folder_windows.cpp.
std::string RunningProgramFolder();
