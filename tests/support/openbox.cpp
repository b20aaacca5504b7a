/*
 * Starts openbox on the test's X server and holds the caller until the window manager has taken
 * the screen. The child's two output streams go to the log file, and the wait polls the root
 * window's properties over an X connection of its own, closed before the outcome is judged.
 */
#include "tests/support/openbox.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "tests/support/x_record.h"

namespace e2e {

namespace {
constexpr Seconds kTimeout{60};
}  // namespace

Openbox::Openbox(const XServer& server, const std::filesystem::path& logDir) {
  const std::filesystem::path home = logDir / "openbox-home";
  std::filesystem::create_directories(home);
  const std::filesystem::path logPath = logDir / "openbox.log";
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) throw std::runtime_error("cannot write " + logPath.string());
  SpawnOptions options;
  options.argv = {"openbox", "--sm-disable"};
  options.display = server.Display();
  options.environment = {"HOME=" + home.string()};
  options.stdoutFd = log;
  options.stderrFd = log;
  process_ = std::make_unique<ChildProcess>(options);
  close(log);
  // openbox names its check window on the root once it has taken the
  // screen, after it has asked for the root's redirected requests.
  Display* display = OpenDisplayOf(server);
  // False makes the server create the atom if openbox has not yet done so; with True an early call
  // could give None, which would match no property later.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const bool ready = WaitUntil(
      [&] {
        // A child that has died ends the wait at once instead of after sixty seconds; the second
        // IsRunning() check below turns that into the error.
        if (!process_->IsRunning()) return true;
        int count = 0;
        Atom* names = XListProperties(display, DefaultRootWindow(display), &count);
        bool found = false;
        for (int i = 0; i < count; ++i) found = found || names[i] == check;
        if (names) XFree(names);
        return found;
      },
      kTimeout);
  XCloseDisplay(display);
  if (!ready || !process_->IsRunning()) {
    throw std::runtime_error("openbox did not take the screen; see " + logPath.string());
  }
}

}  // namespace e2e
