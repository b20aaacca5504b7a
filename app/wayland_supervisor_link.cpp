#include "app/wayland_supervisor_link.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "app/shell.h"

namespace {
// What a drawing process knows of its supervisor, for the whole process.
struct SupervisorLink {
  // The compositor's number of the output drawn on; 0: no supervisor.
  uint32_t drawnGlobal = 0;
  int socket = -1;
  volatile std::sig_atomic_t exitFadeAsked = 0;
};
SupervisorLink supervisorLink;

// Started through /proc/self/exe, which runs this very program whatever
// the files on disk are by now, the process would be named "exe" in top and
// ps: it takes its supervisor's name instead.
void TakeProcessName(const char* name) {
  if (*name != '\0') prctl(PR_SET_NAME, name);
}

// True, with the socket and the output taken from the environment, where
// this process was started by a supervisor.
bool TakeDrawingProcessMark() {
  const char* mark = getenv(kDrawingProcessVariable);
  if (!mark) return false;
  int fd = -1;
  unsigned long global = 0;
  int nameStart = 0;
  struct stat info;
  const bool valid = sscanf(mark, "%d %lu %n", &fd, &global, &nameStart) == 2 && nameStart > 0 && global > 0 &&
                     global <= UINT32_MAX && fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
  if (valid) TakeProcessName(mark + nameStart);
  unsetenv(kDrawingProcessVariable);
  if (!valid) return false;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  supervisorLink.socket = fd;
  supervisorLink.drawnGlobal = static_cast<uint32_t>(global);
  return true;
}
}  // namespace

bool JoinSupervisor() {
  if (!TakeDrawingProcessMark()) return false;
  InstallWakingSignal(kExitFadeSignal, supervisorLink.exitFadeAsked);
  return true;
}

uint32_t DrawnOutputGlobal() { return supervisorLink.drawnGlobal; }

void TellSupervisorOfExitFade() {
  if (supervisorLink.socket >= 0) send(supervisorLink.socket, &kExitFadeByte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool SupervisorAskedForExitFade() { return supervisorLink.exitFadeAsked != 0; }
