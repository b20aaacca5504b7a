#pragma once
// How the program speaks when it must: one line on standard error that
// starts with its name, and the status a run that failed ends with.
#include <string>

// Every failure ends the process with this status; a usage error has its
// own (kUsageErrorStatus, app/command_line.h).
inline constexpr int kFailureStatus = 1;

// "gravimorph: " and `message`, the form of every line the program says.
std::string ProgramMessage(const std::string& message);
// Prints ProgramMessage(message) and a newline on standard error.
void SayProgramMessage(const std::string& message);
