// The screen saver's side of host mode, played by the test: a window made on
// the test's own X connection the way a saver makes it, read back with
// XGetImage, and the frames that reach it counted through X DAMAGE.
#pragma once

#include <string>
#include <vector>

#include "tests/support/harness.h"

struct _XDisplay;

namespace e2e {

enum class WindowVisual {
  kDefault,                // the root window's visual, as a saver uses by default
  kGlxDoubleBuffered,      // what a saver picks for a GL program
  kGlxSingleBuffered,
};
std::ostream& operator<<(std::ostream& out, WindowVisual visual);

// A mapped child of the root window, with no window manager around it.
class HostWindow {
 public:
  HostWindow(const XServer& server, int width, int height, WindowVisual visual);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  unsigned long Id() const { return window_; }
  // As X tools print ids and as a saver passes them: 0x followed by hex.
  std::string IdText() const;
  void Resize(int width, int height);
  void Destroy();
  // What the window shows now, at its current size.
  Image Capture() const;

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long colormap_ = 0;
};

// An id that names no window: one the test made and destroyed again, which
// the server does not hand out while the test's connection is open.
class VanishedWindowId {
 public:
  explicit VanishedWindowId(const XServer& server);
  ~VanishedWindowId();
  VanishedWindowId(const VanishedWindowId&) = delete;
  VanishedWindowId& operator=(const VanishedWindowId&) = delete;
  unsigned long Id() const { return id_; }

 private:
  _XDisplay* display_ = nullptr;
  unsigned long id_ = 0;
};

// Counts the frames that reach a window from outside the program. Every
// frame ends in one drawing request that covers the whole window (the GL
// library's swap or flush puts its finished picture with one image
// request); X DAMAGE reports each request's damaged area, so a report as
// large as the window is one frame. The server stamps each report with its
// own clock, which makes the count independent of when the test reads it.
class FrameCounter {
 public:
  FrameCounter(const XServer& server, unsigned long windowId);
  ~FrameCounter();
  FrameCounter(const FrameCounter&) = delete;
  FrameCounter& operator=(const FrameCounter&) = delete;

  // Server times, in milliseconds, of the whole-window reports received so
  // far and not yet taken, oldest first.
  std::vector<unsigned long> TakeFrameTimes();

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  int damageEventBase_ = 0;
};

}  // namespace e2e
