/*
 * Builds the program's message line and prints it on standard error.
 */
#include "state/program_message.h"

#include <cstdio>

std::string ProgramMessage(const std::string& message) { return "gravimorph: " + message; }

void SayProgramMessage(const std::string& message) {
  fprintf(stderr, "%s\n", ProgramMessage(message).c_str());
}
