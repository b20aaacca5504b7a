// The frame clock's counter on Windows: the performance counter, which never
// goes back and whose frequency is fixed from boot on.
#include "state/clock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Both calls always succeed from Windows XP on, so their results are not checked.
int64_t ReadCounterFrequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

int64_t ReadCounter() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return count.QuadPart;
}
