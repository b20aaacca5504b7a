#pragma once
// What one run keeps beside the frame's own values (state/frame.h), in one
// object that the frame loop, the frame cap and the text scale share, and
// that a test can put back as a fresh run has it.
#include <cstdint>
#include <string>

// ApplyTextScale's automatic factor for the window's size, worked out again
// only after the size has changed.
struct FittedTextScale {
  uint32_t width = 0;
  uint32_t height = 0;
  int scale = 1;
};

struct RunState {
  // At most this many frames a second; 0: no limit.
  int frameCap = 0;
  // PaceFrame's schedule: the counter's reading at which the frame after
  // the last one paced is due.
  int64_t nextFrameDue = 0;
  // Set once a window is refused; the run then ends with it.
  std::string windowRefusal;
  FittedTextScale fittedTextScale;
};

extern RunState run;
