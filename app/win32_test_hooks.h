#pragma once
// What the Wine tests read from outside the Windows shell, since under Wine
// a test cannot see into the windows: one line per event that a test waits
// for, in the log that GRAVIMORPH_TEST_LOG names, and every so many frames
// the picture as GL reads it back, in the file GRAVIMORPH_TEST_READBACK
// names. Built only into the test builds (GRAVIMORPH_WIN32_TEST_HOOKS);
// elsewhere each hook is nothing.

namespace win32 {

#ifdef GRAVIMORPH_WIN32_TEST_HOOKS
// Reads the two names from the environment; silent when neither is set.
void OpenTestHooks();
// One line of the test log, after this process's id.
void TestLog(const char* format, ...);
// The frame just drawn, the `frame`th, read back when it is due.
void ReadBackIfDue(int frame);
#else
inline void OpenTestHooks() {}
inline void TestLog(const char*, ...) {}
inline void ReadBackIfDue(int) {}
#endif

}  // namespace win32
