// What host-mode tests need beyond the saver's window: bare children of the
// root window made to be found, and the largest viewport the GL driver draws.
#pragma once

#include <string>

#include "tests/support/harness.h"

struct _XDisplay;

namespace e2e {

// Windows made on one connection of the test's own as children of the root
// window: unmapped and 1 x 1, never drawn into. Vanish() closes the
// connection, with which the server destroys all of them at once.
class RootChildren {
 public:
  explicit RootChildren(const XServer& server);
  ~RootChildren();
  RootChildren(const RootChildren&) = delete;
  RootChildren& operator=(const RootChildren&) = delete;

  unsigned long Root() const;
  unsigned long MakeInputOutput();
  unsigned long MakeInputOnly();
  // Gives the window the property `name` of type WINDOW holding one item of
  // the given format (8, 16 or 32 bits) with this value.
  void SetWindowProperty(unsigned long window, const std::string& name, int format, unsigned long value);
  void Vanish();

 private:
  _XDisplay* display_ = nullptr;
};

// Another program's window under a window manager, made on a connection of
// the test's own and mapped at once: full screen (_NET_WM_STATE_FULLSCREEN,
// asked for before the map as EWMH has it) or of the given size, wherever
// the window manager puts it. The connection's end takes it away.
class ManagedWindow {
 public:
  ManagedWindow(const XServer& server, bool fullScreen, int width, int height);
  ~ManagedWindow();
  ManagedWindow(const ManagedWindow&) = delete;
  ManagedWindow& operator=(const ManagedWindow&) = delete;

  // Whether the window is viewable, and with fullScreen whether it is as
  // large as the screen with its corner at the screen's.
  bool IsInPlace() const;
  unsigned long Id() const { return window_; }

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  bool fullScreen_ = false;
};

// A window no window manager takes (override-redirect), made on a connection
// of the test's own as a child of the root and mapped at once: its outline,
// border included, stays exactly as given, however far past the screen it
// reaches. The connection's end takes it away.
class OverrideRedirectWindow {
 public:
  OverrideRedirectWindow(const XServer& server, int x, int y, int width, int height, int border);
  ~OverrideRedirectWindow();
  OverrideRedirectWindow(const OverrideRedirectWindow&) = delete;
  OverrideRedirectWindow& operator=(const OverrideRedirectWindow&) = delete;

  unsigned long Id() const { return window_; }

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
};

// GL_MAX_VIEWPORT_DIMS of the server's GL, as a program drawing with GLX on
// it sees them.
struct ViewportSize {
  int width = 0;
  int height = 0;
};
ViewportSize LargestViewport(const XServer& server);

std::string WindowIdText(unsigned long window);

}  // namespace e2e
