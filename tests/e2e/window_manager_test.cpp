// The stand-alone window as a window manager sees it: its class and gravity
// are there when it asks to be mapped, which is when a window manager reads
// them, and under the real openbox the frame keeps the corner that -geometry
// counts from on the screen.
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include "tests/support/harness.h"
#include "tests/support/openbox.h"
#include "tests/support/x_record.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace e2e {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr Seconds kTimeout{60};

// A connection of the test's own, closed when it goes.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

// Whether the program goes on drawing frames into its window, counted as the
// server takes them: xwd's screenshot of the root reads each window of
// another visual by itself, and fails on one that is changing its size.
bool FramesReach(const XServer& server, unsigned long window) {
  constexpr int kFramesToSee = 3;
  RequestRecorder requests(server);
  int seen = 0;
  return WaitUntil([&] { return (seen += requests.TakeImagesOn(window)) >= kFramesToSee; }, kTimeout);
}

// The program's window may be gone by the time a look at it reaches the
// server; Xlib's default handler would end the test for that.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// What a window carried when it asked to be mapped.
struct MapRequestSeen {
  unsigned long window = 0;
  // WM_CLASS's two strings, empty when it had none.
  std::string resName;
  std::string resClass;
  // WM_NORMAL_HINTS's window gravity; NorthWest when not given, as ICCCM
  // has it.
  int gravity = NorthWestGravity;
};

// The server's only window manager, which manages nothing: it takes the
// root's redirected requests, notes what each window carries at its
// MapRequest, and then carries the map or the configure out as asked, so
// the program goes on as without one.
class RedirectingWindowManager {
 public:
  explicit RedirectingWindowManager(const XServer& server) : display_(OpenDisplayOf(server)) {
    XSelectInput(display_.get(), DefaultRootWindow(display_.get()), SubstructureRedirectMask);
    // Redirection goes to one client only; another one's would end the test
    // here, through Xlib's default handler.
    XSync(display_.get(), False);
    XSetErrorHandler(IgnoreXError);
    if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    thread_ = std::thread([this] { Run(); });
  }
  ~RedirectingWindowManager() {
    const char stop = 0;
    [[maybe_unused]] const ssize_t written = write(wake_[1], &stop, 1);
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
  }
  RedirectingWindowManager(const RedirectingWindowManager&) = delete;
  RedirectingWindowManager& operator=(const RedirectingWindowManager&) = delete;

  std::vector<MapRequestSeen> MapRequests() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  // Only this thread uses the connection until it ends.
  void Run() {
    Display* display = display_.get();
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        Handle(event);
      }
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents != 0) return;
    }
  }

  void Handle(const XEvent& event) {
    Display* display = display_.get();
    if (event.type == MapRequest) {
      const Window window = event.xmaprequest.window;
      Remember(window);
      XMapWindow(display, window);
    } else if (event.type == ConfigureRequest) {
      const XConfigureRequestEvent& request = event.xconfigurerequest;
      XWindowChanges changes = {request.x,      request.y,     request.width, request.height,
                                request.border_width, request.above, request.detail};
      XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
    }
  }

  // Noted before the map goes out, so a window that can be seen has its
  // entry.
  void Remember(Window window) {
    Display* display = display_.get();
    MapRequestSeen seen;
    seen.window = window;
    XClassHint hint = {};
    if (XGetClassHint(display, window, &hint)) {
      seen.resName = hint.res_name ? hint.res_name : "";
      seen.resClass = hint.res_class ? hint.res_class : "";
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    XSizeHints size = {};
    long supplied = 0;
    if (XGetWMNormalHints(display, window, &size, &supplied) && (size.flags & PWinGravity)) {
      seen.gravity = size.win_gravity;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(seen);
  }

  DisplayConnection display_;
  int wake_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::vector<MapRequestSeen> seen_;
  std::thread thread_;
};

struct MapRequestCase {
  const char* name;
  std::vector<std::string> arguments;
  int gravity;
};
void PrintTo(const MapRequestCase& c, std::ostream* out) { *out << c.name; }

class MapRequestTest : public testing::TestWithParam<MapRequestCase> {};

TEST_P(MapRequestTest, TheWindowCarriesItsClassAndGravityWhenItAsksToBeMapped) {
  const std::filesystem::path artifacts = ArtifactDirForCurrentTest();
  XServer server(kWidth, kHeight, artifacts);
  RedirectingWindowManager windowManager(server);
  AppUnderTest app(server, artifacts, DefaultDataDir(), GetParam().arguments);
  const unsigned long window = std::stoul(app.WaitForWindow(kTimeout));

  const std::vector<MapRequestSeen> seen = windowManager.MapRequests();
  ASSERT_EQ(seen.size(), 1u) << "the program should ask to map one window";
  EXPECT_EQ(seen[0].window, window);
  EXPECT_EQ(seen[0].resName, "gravimorph");
  EXPECT_EQ(seen[0].resClass, "Gravimorph");
  EXPECT_EQ(seen[0].gravity, GetParam().gravity);
  EXPECT_TRUE(FramesReach(server, window)) << "the program should go on drawing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapRequestTest,
    testing::Values(MapRequestCase{"FullScreen", {}, NorthWestGravity},
                    MapRequestCase{"Window", {"--window"}, NorthWestGravity},
                    MapRequestCase{"FromTheTopLeft", {"--window", "-geometry", "300x200+40+30"}, NorthWestGravity},
                    MapRequestCase{"FromTheTopRight", {"--window", "-geometry", "300x200-0+0"}, NorthEastGravity},
                    MapRequestCase{"FromTheBottomLeft", {"--window", "-geometry", "300x200+0-0"}, SouthWestGravity},
                    MapRequestCase{"FromTheBottomRight", {"--window", "-geometry", "300x200-0-0"},
                                   SouthEastGravity}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ openbox

// The client window and the frame openbox put it in, in root coordinates.
struct Framed {
  Geometry client;
  // The frame's outer edges, its border included.
  Geometry frame;
  // _NET_FRAME_EXTENTS: how far the frame reaches out of the client on each
  // side; all -1 until openbox has set it.
  int left = -1;
  int right = -1;
  int top = -1;
  int bottom = -1;
};
std::ostream& operator<<(std::ostream& out, const Framed& f) {
  return out << "client " << f.client << " in frame " << f.frame << " (extents left " << f.left << ", right "
             << f.right << ", top " << f.top << ", bottom " << f.bottom << ")";
}

Geometry OuterGeometryInRoot(Display* display, Window window) {
  Window root = 0;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
  Window child = 0;
  XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  const int b = static_cast<int>(border);
  return {x - b, y - b, static_cast<int>(width) + 2 * b, static_cast<int>(height) + 2 * b};
}

// The root's child that holds the window: the window itself without a
// window manager, its frame under one.
Window TopLevelOf(Display* display, Window window) {
  for (;;) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
    if (children) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

Framed LookAtFrame(Display* display, Window client) {
  Framed framed;
  framed.client = OuterGeometryInRoot(display, client);
  framed.frame = OuterGeometryInRoot(display, TopLevelOf(display, client));
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  if (XGetWindowProperty(display, client, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      format == 32 && count == 4) {
    const long* values = reinterpret_cast<const long*>(data);
    framed.left = static_cast<int>(values[0]);
    framed.right = static_cast<int>(values[1]);
    framed.top = static_cast<int>(values[2]);
    framed.bottom = static_cast<int>(values[3]);
  }
  if (data) XFree(data);
  return framed;
}

// -geometry and where it puts the frame's outer edges: the left one, or the
// right one when it counts from the right; the top one, or the bottom one.
struct FramedCase {
  const char* name;
  const char* geometry;
  bool fromTheRight;
  int x;
  bool fromTheBottom;
  int y;
};
void PrintTo(const FramedCase& c, std::ostream* out) { *out << c.name; }

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 360;

bool FrameIsPlaced(const FramedCase& c, const Framed& framed) {
  const Geometry& frame = framed.frame;
  const int x = c.fromTheRight ? frame.x + frame.width : frame.x;
  const int y = c.fromTheBottom ? frame.y + frame.height : frame.y;
  return framed.left >= 0 && x == c.x && y == c.y;
}

class FramedPlacementTest : public testing::TestWithParam<FramedCase> {};

TEST_P(FramedPlacementTest, TheFrameKeepsTheCornerTheGeometryCountsFrom) {
  const FramedCase& c = GetParam();
  const std::filesystem::path artifacts = ArtifactDirForCurrentTest();
  XServer server(kWidth, kHeight, artifacts);
  Openbox openbox(server, artifacts);
  AppUnderTest app(server, artifacts, DefaultDataDir(), {"--window", "-geometry", c.geometry});
  const Window client = std::stoul(app.WaitForWindow(kTimeout));
  DisplayConnection display(OpenDisplayOf(server));

  Framed framed;
  const auto placed = [&] {
    framed = LookAtFrame(display.get(), client);
    return FrameIsPlaced(c, framed);
  };
  ASSERT_TRUE(WaitUntil(placed, kTimeout)) << "at start: " << framed;
  ASSERT_TRUE(FramesReach(server, client)) << "the program should go on drawing";
  EXPECT_TRUE(placed()) << "after a few frames: " << framed;

  // The client keeps its size, lies whole on the screen, and the frame is
  // drawn around it as openbox says it is.
  const Geometry& window = framed.client;
  EXPECT_EQ(window.width, kClientWidth) << framed;
  EXPECT_EQ(window.height, kClientHeight) << framed;
  EXPECT_TRUE(window.x >= 0 && window.y >= 0 && window.x + window.width <= kWidth &&
              window.y + window.height <= kHeight)
      << framed;
  const Geometry& frame = framed.frame;
  EXPECT_EQ(window.x - framed.left, frame.x) << framed;
  EXPECT_EQ(window.y - framed.top, frame.y) << framed;
  EXPECT_EQ(window.x + window.width + framed.right, frame.x + frame.width) << framed;
  EXPECT_EQ(window.y + window.height + framed.bottom, frame.y + frame.height) << framed;
}

INSTANTIATE_TEST_SUITE_P(Cases, FramedPlacementTest,
                         testing::Values(FramedCase{"FromTheTopLeft", "640x360+40+30", false, 40, false, 30},
                                         FramedCase{"FromTheTopRight", "640x360-10+20", true, kWidth - 10, false, 20},
                                         FramedCase{"FromTheBottomLeft", "640x360+10-20", false, 10, true,
                                                    kHeight - 20},
                                         FramedCase{"FromTheBottomRight", "640x360-0-0", true, kWidth, true,
                                                    kHeight}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
