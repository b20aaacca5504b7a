#pragma once
// The Windows shell's OpenGL context through WGL, multisampled where the
// driver offers such a format and the command line does not refuse it.

namespace win32 {

// Gives `shell.window` its pixel format and a current context in
// `shell.dc` and `shell.context`, or ends the start with one line.
void CreateContextOrFail();
// Lets the context go; nothing is current afterwards.
void DeleteContext();

}  // namespace win32
