// CPU time the real program uses in host mode while its window can be seen,
// against while it is unmapped or wholly covered by another window. The
// bench plays the screen saver: it makes the window, starts the program on
// it, hides and shows the window, and reads the program's user and system
// time (all its threads) from /proc/PID/stat over each span. Run it under an
// X server whose screen holds the window, e.g.
//   xvfb-run -s "-screen 0 1920x1080x24" bench/host_hidden_cpu
// Anything after "--" goes to the program (--max-fps 0, say).
// With --root the program is the X11 wallpaper, drawing into the root, and a
// full-screen window covers it; run that under a window manager, e.g.
//   xvfb-run -s "-screen 0 1920x1080x24" sh -c 'openbox & bench/host_hidden_cpu --root'
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

struct Options {
  int width = 1280;
  int height = 720;
  double seconds = 5.0;
  double warmUpSeconds = 3.0;
  bool root = false;
  std::string binary = GRAVIMORPH_BINARY;
  std::string dataDir = GRAVIMORPH_DATA_DIR;
  std::vector<std::string> programArguments;
};

[[noreturn]] void Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--width W] [--height H] [--seconds S] [--warmup S] [--binary PATH]\n"
               "          [--data DIR] [--root] [-- program options]\n"
               "Defaults: a 1280 x 720 window, 5 s per span after 3 s of warm-up, the\n"
               "program of this build with the images of the source tree. --root: the\n"
               "program draws into the root, under a full-screen window for a span.\n",
               program);
  std::exit(2);
}

double ParseNumber(const char* text, const char* program) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || value <= 0) Usage(program);
  return value;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      options.programArguments.assign(argv + i + 1, argv + argc);
      break;
    }
    if (arg == "--root") {
      options.root = true;
      continue;
    }
    if (i + 1 >= argc) Usage(argv[0]);
    const char* value = argv[++i];
    if (arg == "--width") {
      options.width = static_cast<int>(ParseNumber(value, argv[0]));
    } else if (arg == "--height") {
      options.height = static_cast<int>(ParseNumber(value, argv[0]));
    } else if (arg == "--seconds") {
      options.seconds = ParseNumber(value, argv[0]);
    } else if (arg == "--warmup") {
      options.warmUpSeconds = ParseNumber(value, argv[0]);
    } else if (arg == "--binary") {
      options.binary = value;
    } else if (arg == "--data") {
      options.dataDir = value;
    } else {
      Usage(argv[0]);
    }
  }
  return options;
}

// User plus system time of every thread of the process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto afterName = stat.rfind(')');
  if (afterName == std::string::npos) return -1.0;
  std::istringstream fields(stat.substr(afterName + 2));
  std::string field;
  // After the name: state is field 3, utime and stime are fields 14 and 15.
  for (int index = 3; index < 14; ++index) fields >> field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// On the window given, or as the X11 wallpaper on the root.
pid_t StartProgram(const Options& options, Window window) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", window);
  std::vector<std::string> arguments = {options.binary, "--images", options.dataDir};
  const std::vector<std::string> where =
      options.root ? std::vector<std::string>{"--wallpaper"} : std::vector<std::string>{"--window-id", id};
  arguments.insert(arguments.end(), where.begin(), where.end());
  arguments.insert(arguments.end(), options.programArguments.begin(), options.programArguments.end());
  const pid_t pid = fork();
  if (pid == 0) {
    // Without these the wallpaper is the root's.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XSCREENSAVER_WINDOW");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::perror("execv");
    _exit(127);
  }
  return pid;
}

void Report(const char* span, pid_t pid, double seconds) {
  const double before = CpuSeconds(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double used = CpuSeconds(pid) - before;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%-22s %8.3f %10.1f\n", span, used, 100.0 * used / wall);
  std::fflush(stdout);
}

// As large as the screen and asking the window manager for full screen,
// which puts its frame over the whole root.
Window MakeFullScreenWindow(Display* display) {
  const Screen* screen = DefaultScreenOfDisplay(display);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                            static_cast<unsigned>(WidthOfScreen(screen)),
                                            static_cast<unsigned>(HeightOfScreen(screen)), 0, 0, 0);
  const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&fullScreen), 1);
  return window;
}
}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "host_hidden_cpu: cannot open the X display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const Window window = XCreateSimpleWindow(display, root, 0, 0, static_cast<unsigned>(options.width),
                                            static_cast<unsigned>(options.height), 0, 0, 0);
  // The root has nothing of the bench's own over it.
  if (!options.root) XMapRaised(display, window);
  XSync(display, False);
  const pid_t pid = StartProgram(options, window);
  std::this_thread::sleep_for(std::chrono::duration<double>(options.warmUpSeconds));

  if (options.root) {
    std::printf("the root, %d x %d, program options:", WidthOfScreen(DefaultScreenOfDisplay(display)),
                HeightOfScreen(DefaultScreenOfDisplay(display)));
  } else {
    std::printf("host mode, %d x %d window, program options:", options.width, options.height);
  }
  for (const std::string& argument : options.programArguments) std::printf(" %s", argument.c_str());
  std::printf("%s\n%-22s %8s %10s\n", options.programArguments.empty() ? " none" : "", "span",
              "cpu s", "% of core");
  // A window of the same size on top hides it wholly.
  const Window cover = XCreateSimpleWindow(display, root, 0, 0, static_cast<unsigned>(options.width),
                                           static_cast<unsigned>(options.height), 0, 0, 0);
  const std::vector<std::pair<const char*, std::function<void()>>> windowSpans = {
      {"visible", [] {}},
      {"unmapped", [&] { XUnmapWindow(display, window); }},
      {"visible again", [&] { XMapRaised(display, window); }},
      {"covered", [&] { XMapRaised(display, cover); }},
      {"uncovered", [&] { XUnmapWindow(display, cover); }},
  };
  const Window fullScreen = MakeFullScreenWindow(display);
  const std::vector<std::pair<const char*, std::function<void()>>> rootSpans = {
      {"visible", [] {}},
      {"covered", [&] { XMapRaised(display, fullScreen); }},
      {"uncovered", [&] { XUnmapWindow(display, fullScreen); }},
  };
  for (const auto& [span, change] : options.root ? rootSpans : windowSpans) {
    change();
    XSync(display, False);
    Report(span, pid, options.seconds);
  }

  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  XCloseDisplay(display);
  // The program ends by the signal it was stopped with, or with 0.
  const bool endedAsAsked = (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
                            (WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (!endedAsAsked) {
    std::fprintf(stderr, "host_hidden_cpu: the program ended with status %d\n", status);
    return 1;
  }
  return 0;
}
