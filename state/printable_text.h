#pragma once
#include <string>
#include <string_view>

// Text from outside the program (an argument, an environment variable, a
// file's or folder's name, a name a server gave) as a message shows it: a
// newline or another control character would split the message's one line
// or act on the terminal, so each is written as an escape (\n, \t, \r, \x1b).
std::string PrintableText(std::string_view text);
