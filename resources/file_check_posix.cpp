// The regular-file check on POSIX systems: open without waiting, look, then
// let reads block as usual.
#include "resources/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
bool IsRegularFile(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

FILE* OpenRegularFile(const char* fileName, std::string* why) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
  const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = strerror(errno);
    return nullptr;
  }
  if (!IsRegularFile(fd)) {
    close(fd);
    *why = kNotARegularFile;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    *why = strerror(errno);
    close(fd);
  }
  return file;
}
