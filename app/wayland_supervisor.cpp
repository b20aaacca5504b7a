#include "app/wayland_supervisor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/shell.h"
#include "app/wayland_connection.h"
#include "app/wayland_supervisor_link.h"
#include "state/printable_text.h"
#include "state/program_message.h"

extern char** environ;

namespace {
// --- The supervisor ---------------------------------------------------------

struct DrawingProcess {
  pid_t pid = -1;
  uint32_t global = 0;
  // The output's name, for the line that says how its process ended.
  std::string output;
  // The supervisor's end of the socket pair; it hangs up when the process ends.
  int socket = -1;
  // Sent a stop by the supervisor, so its end is no failure.
  bool stopped = false;
};

// What the supervisor keeps: the outputs it was asked for, the drawing
// processes it runs, and how the run stands.
struct Supervisor {
  bool overlay = false;
  // The names --output gave; none: every output.
  std::vector<std::string> wanted;
  std::vector<std::string> arguments;
  std::vector<DrawingProcess> drawing;
  // The outputs whose drawing process ended of itself, its surface closed by
  // the compositor: they are not drawn on again.
  std::set<uint32_t> finished;
  // The overlay's exit fade has begun: no output is taken on any more.
  bool fading = false;
  // The status of a drawing process that failed; 0 while none has.
  int failure = 0;
  // Raised by the compositor's answer asked for once a drawing process has
  // ended of itself, by which time an output's removal would have come.
  bool answeredSinceLastEnd = true;
};
Supervisor supervisor;

// The program's own command line, which each drawing process is started
// with unchanged.
std::vector<std::string> ReadOwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\0', start);
    arguments.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

// What --output names "*", or nothing at all: every output, and each one
// plugged in later.
constexpr const char* kEveryOutput = "*";

bool EveryOutputWanted() {
  const std::vector<std::string>& wanted = supervisor.wanted;
  return wanted.empty() || std::find(wanted.begin(), wanted.end(), kEveryOutput) != wanted.end();
}

// The names are a filter, as swaybg's: an output named is drawn on whenever
// it is there, also one plugged in later.
bool Wanted(const WaylandOutputSeen& output) {
  const std::vector<std::string>& wanted = supervisor.wanted;
  return EveryOutputWanted() || std::find(wanted.begin(), wanted.end(), output.name) != wanted.end();
}

// The wallpaper waits for the outputs named; the overlay, which the user
// asked for now, has nothing to cover without one of them, and says so.
void RequireOutputForOverlay() {
  if (!supervisor.overlay || EveryOutputWanted()) return;
  const std::vector<WaylandOutputSeen> outputs = DescribedWaylandOutputs();
  if (std::any_of(outputs.begin(), outputs.end(), Wanted)) return;
  std::string named;
  for (const std::string& name : supervisor.wanted) {
    named += (named.empty() ? "'" : " or '") + PrintableText(name) + "'";
  }
  std::string known;
  for (const WaylandOutputSeen& output : outputs) {
    if (!output.name.empty()) known += (known.empty() ? "" : ", ") + PrintableText(output.name);
  }
  FailStart("the Wayland compositor has no output named " + named + " (outputs: " +
                                (known.empty() ? "none with a name" : known) + ")");
}

bool Drawn(uint32_t global) {
  return std::any_of(supervisor.drawing.begin(), supervisor.drawing.end(),
                     [&](const DrawingProcess& p) { return p.global == global; });
}

// The name top and ps show for this process.
std::string OwnProcessName() {
  // The kernel keeps at most 15 bytes of it and the end.
  char name[16] = {};
  prctl(PR_GET_NAME, name);
  return name;
}

// The environment of a drawing process: this one's, marked.
std::vector<std::string> DrawingEnvironment(int fd, uint32_t global) {
  std::vector<std::string> environment;
  const std::string prefix = std::string(kDrawingProcessVariable) + "=";
  for (char** entry = environ; *entry; ++entry) {
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.push_back(*entry);
  }
  environment.push_back(prefix + std::to_string(fd) + " " + std::to_string(global) + " " + OwnProcessName());
  return environment;
}

std::vector<char*> AsArgv(std::vector<std::string>& strings) {
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  return argv;
}

// In the child, between fork and exec: it must never outlive the
// supervisor, and holds the fade signal and the stops, which the supervisor
// held across the fork, until its new program can take them.
[[noreturn]] void BecomeDrawingProcess(pid_t supervisorPid, int fd, std::vector<char*>& argv,
                                       std::vector<char*>& envp) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The supervisor may have ended before the line above took effect.
  if (getppid() != supervisorPid) _exit(0);
  fcntl(fd, F_SETFD, 0);
  sigset_t mask = StopSignalSet();
  sigaddset(&mask, kExitFadeSignal);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  execve("/proc/self/exe", argv.data(), envp.data());
  // Between fork and exec only async-signal-safe calls may run: a plain
  // write of a fixed line, in the form ProgramMessage gives every other.
  // Between fork and exec only async-signal-safe calls may run: a plain
  // write of a fixed line, in the form ProgramMessage gives every other.
  constexpr char kNoStart[] = "gravimorph: cannot start the drawing process of an output\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kNoStart, sizeof kNoStart - 1);
  _exit(kFailureStatus);
}

void StartDrawingProcess(const WaylandOutputSeen& output) {
  const uint32_t global = output.global;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    supervisor.failure = kFailureStatus;
    return;
  }
  std::vector<std::string> environment = DrawingEnvironment(pair[1], global);
  std::vector<char*> argv = AsArgv(supervisor.arguments);
  std::vector<char*> envp = AsArgv(environment);
  const pid_t supervisorPid = getpid();
  // Held across the fork: a stop sent to this process meanwhile comes once
  // the child is among those a stop ends, and one sent to the child before
  // its exec waits there for the new program's handler, where the handler
  // it inherited would take it and be gone with it at the exec.
  const sigset_t stops = StopSignalSet();
  sigset_t unheld;
  pthread_sigmask(SIG_BLOCK, &stops, &unheld);
  const pid_t pid = fork();
  if (pid == 0) BecomeDrawingProcess(supervisorPid, pair[1], argv, envp);
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    supervisor.failure = kFailureStatus;
  } else {
    supervisor.drawing.push_back({pid, global, output.name, pair[0], false});
  }
  pthread_sigmask(SIG_SETMASK, &unheld, nullptr);
}

void StopDrawingProcess(DrawingProcess& process, int signal) {
  process.stopped = true;
  kill(process.pid, signal);
}

// A drawing process for every output wanted that has none, and none for an
// output that has gone.
void FollowOutputs() {
  const std::vector<WaylandOutputSeen> outputs = DescribedWaylandOutputs();
  for (DrawingProcess& process : supervisor.drawing) {
    const bool present = std::any_of(outputs.begin(), outputs.end(),
                                     [&](const WaylandOutputSeen& o) { return o.global == process.global; });
    if (!present && !process.stopped) StopDrawingProcess(process, SIGTERM);
  }
  if (supervisor.fading || supervisor.failure != 0 || stopRequested) return;
  for (const WaylandOutputSeen& output : outputs) {
    if (Wanted(output) && !Drawn(output.global) && !supervisor.finished.count(output.global)) {
      StartDrawingProcess(output);
    }
  }
}

bool IsStopSignal(int signal) {
  const sigset_t stops = StopSignalSet();
  return sigismember(&stops, signal) == 1;
}

void SayKilled(const DrawingProcess& process, int signal) {
  SayProgramMessage("the drawing process of output '" + PrintableText(process.output) + "' was killed by signal " +
                    std::to_string(signal) + " (" + strsignal(signal) + ")");
}

// What the end of a drawing process means for the run: an output whose
// surface the compositor closed, or one that a stop ended, is simply no
// longer drawn; any other end is a failure that ends the run.
void NoteEnd(const DrawingProcess& process, int status) {
  const bool exitedWithZero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const bool stoppedBySignal = WIFSIGNALED(status) && IsStopSignal(WTERMSIG(status));
  if (exitedWithZero && !process.stopped) {
    supervisor.finished.insert(process.global);
    supervisor.answeredSinceLastEnd = false;
    AskForWaylandAnswer(supervisor.answeredSinceLastEnd);
  } else if (!exitedWithZero && !stoppedBySignal && !process.stopped && supervisor.failure == 0) {
    // A process that exited with a failure said why itself; one that a
    // signal killed could not.
    if (WIFSIGNALED(status)) SayKilled(process, WTERMSIG(status));
    supervisor.failure = WIFEXITED(status) ? WEXITSTATUS(status) : kFailureStatus;
  }
}

// The user came back on one output: the overlay fades on all of them.
void SpreadExitFade(const DrawingProcess& from) {
  supervisor.fading = true;
  for (const DrawingProcess& process : supervisor.drawing) {
    if (process.pid != from.pid) kill(process.pid, kExitFadeSignal);
  }
}

// Reads what each drawing process sent, without waiting; one that has hung
// up has ended, and is waited for and forgotten.
void TakeReports() {
  for (size_t i = 0; i < supervisor.drawing.size();) {
    DrawingProcess& process = supervisor.drawing[i];
    char report[16];
    const ssize_t count = recv(process.socket, report, sizeof report, MSG_DONTWAIT);
    if (count > 0) {
      if (std::memchr(report, kExitFadeByte, static_cast<size_t>(count))) SpreadExitFade(process);
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      ++i;
      continue;
    }
    int status = 0;
    while (waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(process.socket);
    const DrawingProcess ended = process;
    supervisor.drawing.erase(supervisor.drawing.begin() + static_cast<std::ptrdiff_t>(i));
    NoteEnd(ended, status);
  }
}

// Waits for the compositor, a drawing process or a stop.
void WaitForAnything() {
  std::vector<int> fds = {FlushedWaylandFd()};
  for (const DrawingProcess& process : supervisor.drawing) fds.push_back(process.socket);
  WaitForInputsOrStop(fds.data(), static_cast<int>(fds.size()));
}

// Every drawing process ended and waited for, by the signal given; 0 waits
// for them to end by themselves. How they end no longer matters.
void EndDrawingProcesses(int signal) {
  for (DrawingProcess& process : supervisor.drawing) {
    if (signal != 0) StopDrawingProcess(process, signal);
  }
  for (const DrawingProcess& process : supervisor.drawing) {
    while (waitpid(process.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close(process.socket);
  }
  supervisor.drawing.clear();
}

// With nothing left to draw: the overlay is over once no output shows it;
// the wallpaper only once the compositor closed its surfaces while their
// outputs stayed, and otherwise waits for an output, as a wallpaper does.
bool RunIsOver() {
  if (!supervisor.drawing.empty()) return false;
  if (supervisor.overlay) return true;
  if (!supervisor.answeredSinceLastEnd) return false;
  const std::vector<WaylandOutputSeen> outputs = DescribedWaylandOutputs();
  return std::any_of(outputs.begin(), outputs.end(),
                     [](const WaylandOutputSeen& o) { return supervisor.finished.count(o.global) > 0; });
}

[[noreturn]] void EndSupervision(int status) {
  EndDrawingProcesses(SIGTERM);
  EndProcess(ReleaseOutputWatch(status));
}

}  // namespace

void SuperviseOutputs(const CommandLine& commandLine) {
  supervisor.overlay = commandLine.overlay;
  supervisor.wanted = commandLine.outputs;
  supervisor.arguments = ReadOwnArguments();
  WatchWaylandOutputs();
  RequireOutputForOverlay();
  for (;;) {
    // A stop ends the drawing processes first, and then this one by it.
    if (stopRequested) EndSupervision(0);
    if (!TakeOutputEvents()) {
      // The compositor's end is each drawing process's end too.
      const int status = ReleaseOutputWatch(0);
      EndDrawingProcesses(status != 0 ? SIGTERM : 0);
      EndProcess(supervisor.failure != 0 ? supervisor.failure : status);
    }
    FollowOutputs();
    if (supervisor.failure != 0) EndSupervision(supervisor.failure);
    if (RunIsOver()) EndSupervision(0);
    WaitForAnything();
    TakeReports();
  }
}
