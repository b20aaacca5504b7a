// The regular-file check on Windows: the C runtime opens the file, which never
// waits on what it opens, and the handle beneath it tells a file on a disk
// from a console, a printer port or a pipe.
#include "resources/file_check.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <cstring>

namespace {
bool IsDiskFile(int fd) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return GetFileType(handle) == FILE_TYPE_DISK;
}

// Windows refuses to open a folder for reading at all; saying that it is no
// regular file tells more than "Permission denied".
bool IsFolder(const char* fileName) {
  struct _stat64 info;
  return _stat64(fileName, &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
}
}  // namespace

FILE* OpenRegularFile(const char* fileName, std::string* why) {
  // The name is in the C runtime's narrow encoding, the one main's arguments come in.
  const int fd = _open(fileName, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    const int openError = errno;
    *why = IsFolder(fileName) ? kNotARegularFile : strerror(openError);
    return nullptr;
  }
  if (!IsDiskFile(fd)) {
    _close(fd);
    *why = kNotARegularFile;
    return nullptr;
  }
  FILE* file = _fdopen(fd, "rb");
  if (file == nullptr) {
    *why = strerror(errno);
    _close(fd);
  }
  return file;
}
