/*
 * Runs programs on a private X server, feeds them real input and reads back what the screen shows.
 * Every program starts through ChildProcess, which forks, execs and reaps it; RunCommand adds
 * captured output and a deadline on top. XServer uses the first for the server itself and the
 * second for the short X tools, whose printed text or xwd bytes are parsed into a Geometry or an
 * Image. GravimorphTest ties this together: the server must accept clients before the program
 * starts, and the program is stopped before the server. A program that cannot be started or output
 * that cannot be parsed raises an exception, while a plain command's timeout is reported in its
 * result.
 */
#include "tests/support/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Owns a file descriptor for the scope of one call.
class Fd {
 public:
  // Takes over the descriptor; -1 stands for holding none.
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  // Resetting to -1 makes a later call, such as the destructor's after an early Close, do nothing.
  // Closing the same number twice could hit an unrelated file that had been given it since.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Both ends are close-on-exec from the moment they exist. A write end that leaked into some other
// child would keep the reader from seeing end of file.
void MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) ThrowErrno("pipe2");
}

// Empties an existing file. The descriptor itself closes on exec; a child gets it only as the copy
// that dup2 makes.
int OpenForWriting(const fs::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowErrno("open " + path.string());
  return fd;
}

// For messages only: nothing is quoted, so an argument containing spaces looks like several.
std::string Joined(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    line += arg;
  }
  return line;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but whitespace has no last character to keep either, so it ends here as an
  // empty string.
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Reads the number after "label" in the output of xwininfo.
int XwininfoField(const std::string& report, const std::string& label) {
  const auto at = report.find(label);
  if (at == std::string::npos) throw std::runtime_error("xwininfo printed no '" + label + "'");
  // stoi skips the blanks after the label and stops at the first character that is no digit, so
  // "Width: 640" followed by more lines gives 640. A leading minus sign is accepted, as a window
  // may lie partly off the screen.
  return std::stoi(report.substr(at + label.size()));
}

// The position is relative to the root window, not to a parent. Labels are matched with their
// case, so "Width:" does not stop at "Border width:".
Geometry ParseXwininfo(const std::string& report) {
  Geometry g;
  g.x = XwininfoField(report, "Absolute upper-left X:");
  g.y = XwininfoField(report, "Absolute upper-left Y:");
  g.width = XwininfoField(report, "Width:");
  g.height = XwininfoField(report, "Height:");
  return g;
}

// --- xwd ---------------------------------------------------------------

constexpr std::size_t kXwdHeaderWords = 25;
constexpr std::uint32_t kXwdVersion = 7;
constexpr std::uint32_t kZPixmap = 2;
// Bytes in one colour map entry: a 4-byte pixel value and three 2-byte channels, which are read,
// then two bytes that are not.
constexpr std::size_t kXwdColourSize = 12;
// Positions in the header counted in 32-bit words, so the byte offset is four times the value.
enum XwdField : std::size_t {
  kHeaderSize = 0,
  kFileVersion = 1,
  kPixmapFormat = 2,
  kPixmapWidth = 4,
  kPixmapHeight = 5,
  kByteOrder = 7,
  kBitsPerPixel = 11,
  kBytesPerLine = 12,
  kVisualClass = 13,
  kRedMask = 14,
  kGreenMask = 15,
  kBlueMask = 16,
  kColourCount = 19,
};
// The two visual classes whose pixels carry channel bits directly, to be taken apart with the
// masks, instead of being looked up in the colour map.
constexpr std::uint32_t kTrueColor = 4;
constexpr std::uint32_t kDirectColor = 5;

// Builds the value from its most significant byte down, walking backwards through memory for the
// other order: bytes 34 12 (hex) with msbFirst false give 0x1234. It takes at most 4 bytes and
// checks no bounds, so the caller must have done so.
std::uint32_t ReadWord(const unsigned char* p, int bytes, bool msbFirst) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    const int index = msbFirst ? i : bytes - 1 - i;
    value = (value << 8) | p[index];
  }
  return value;
}

// --- PNG ---------------------------------------------------------------

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  // Built on the first call and kept. Entry n is the checksum step for the single byte n, worked
  // out bit by bit with the bit-reversed CRC-32 polynomial that PNG prescribes.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // The inversions here and at the return cancel out between calls, so passing one call's result
  // as crc continues the same checksum over more data.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// PNG stores its integers this way, and the zlib checksum too: 640 becomes 00 00 02 80 (hex).
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the body alone, whereas the checksum covers the type and the body.
void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& body) {
  PutBigEndian(out, static_cast<std::uint32_t>(body.size()));
  // An offset is kept, not a pointer, because the inserts below may move the vector's storage.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutBigEndian(out, Crc32(out.data() + typeAt, body.size() + 4));
}

// A zlib stream of stored (uncompressed) deflate blocks: screenshots are
// artifacts for people, so size matters less than having no dependency.
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw) {
  // The zlib header: deflate with a 32 KiB window, and a second byte that makes the pair a
  // multiple of 31 as the format demands (0x7801 = 31 * 991).
  std::vector<std::uint8_t> out = {0x78, 0x01};
  // The largest size that fits a stored block's 16-bit length field.
  constexpr std::size_t kBlock = 65535;
  std::size_t at = 0;
  // The test comes last so that empty input still gets its one final block. With 70000 bytes the
  // loop writes a block of 65535 and a last one of 4465.
  do {
    const std::size_t size = std::min(kBlock, raw.size() - at);
    const bool last = at + size == raw.size();
    // The lowest bit marks the final block and the next two, both zero, say "stored". The rest of
    // the byte is padding, so the length starts on a byte boundary.
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(size & 0xFF));
    out.push_back(static_cast<std::uint8_t>(size >> 8));
    // The length is repeated with its bits inverted; decoders reject a block in which the two
    // disagree.
    out.push_back(static_cast<std::uint8_t>(~size & 0xFF));
    out.push_back(static_cast<std::uint8_t>((~size >> 8) & 0xFF));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  } while (at < raw.size());
  // Adler-32 over the uncompressed bytes, which must end the stream. Reducing at each step keeps
  // both sums below 65521, so they cannot overflow and each fits its 16-bit half.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string ReadWholeFile(const fs::path& path) {
  // Reads to the end of file without asking for the size first, which matters for files under
  // /proc, as they report a size of zero.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only the purely numeric entries of /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and this read; the text is then empty, has no
    // parenthesis and is skipped. The search goes from the right because a command's name may
    // itself contain spaces and parentheses.
    const std::string stat = ReadWholeFile(entry.path() / "stat");
    // The parent's pid is the second field after the command's parenthesis.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    fields >> state >> ppid;
    // State Z is a process that has ended but was not reaped yet, so it does not count as living.
    if (ppid == parent && state != "Z") children.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return children;
}

// Scales the channel to 0..255 with rounding. For mask 0xF800 and a channel value of 16, shift is
// 11 and top is 31, which gives (16 * 255 + 15) / 31 = 132. The mask's bits must be adjacent, and
// few enough that value * 255 fits 32 bits.
std::uint8_t ChannelFromMask(std::uint32_t pixel, std::uint32_t mask) {
  // Without a set bit the shift below would be 32, which is undefined, and the division would be
  // by zero.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t top = mask >> shift;
  const std::uint32_t value = (pixel & mask) >> shift;
  return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
}

fs::path GravimorphBinary() { return GRAVIMORPH_BINARY; }
fs::path DefaultDataDir() { return GRAVIMORPH_DATA_DIR; }

fs::path ArtifactDirForCurrentTest() {
  const char* root = std::getenv("GRAVIMORPH_E2E_ARTIFACTS");
  // A variable that is set but empty counts as unset.
  fs::path dir = root && *root ? fs::path(root) : fs::path(GRAVIMORPH_E2E_ARTIFACTS);
  std::string name = "unknown";
  // There is no current test outside a running one; the folder is then named "unknown".
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    name = std::string(info->test_suite_name()) + "." + info->name();
  }
  // Names of parameterised tests contain slashes, which would otherwise create nested folders.
  for (char& c : name) {
    if (c == '/' || c == ' ') c = '_';
  }
  dir /= name;
  // Clears what an earlier run left. A second call within the same test also deletes what was
  // written since the first, so call it once and keep the path.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout. The
// wait can outlast the timeout by one interval and the time the condition itself takes.
bool WaitUntil(const std::function<bool()>& condition, Seconds timeout, Seconds interval) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

bool SaysWindowIsTooLarge(const std::string& stderrText, int width, int height) {
  const std::string start =
      "gravimorph: the window is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, ";
  // More pixels than GL's largest viewport, or a side beyond what can be shown.
  const bool saysWhy = stderrText.ends_with(" that OpenGL can draw into here\n") ||
                       stderrText.ends_with(" pixels cannot be shown\n");
  // Both accepted endings include the newline, so a count of one means that the whole text is a
  // single line.
  return stderrText.starts_with(start) && saysWhy &&
         std::count(stderrText.begin(), stderrText.end(), '\n') == 1;
}

// --- ChildProcess --------------------------------------------------------

ChildProcess::ChildProcess(const SpawnOptions& options) {
  if (options.argv.empty()) throw std::invalid_argument("ChildProcess needs a command");

  std::vector<std::string> environment = options.environment;
  if (!options.display.empty()) environment.push_back("DISPLAY=" + options.display);
  // A variable given here replaces the inherited one of the same name.
  const auto givenHere = [&](const char* entry) {
    // The comparison includes the equals sign, so a given PATH=... replaces only PATH and not a
    // longer name that begins the same way.
    for (const std::string& given : environment) {
      const std::size_t equals = given.find('=');
      if (equals != std::string::npos && std::strncmp(entry, given.c_str(), equals + 1) == 0) return true;
    }
    return false;
  };
  // A compositor of the test's own session would take the program away from
  // the X server it is meant for: a child sees WAYLAND_DISPLAY only when the
  // test gives it.
  const auto waylandSession = [](const char* entry) { return std::strncmp(entry, "WAYLAND_DISPLAY=", 16) == 0; };
  for (char** entry = environ; *entry; ++entry) {
    if (!givenHere(*entry) && !waylandSession(*entry)) environment.emplace_back(*entry);
  }
  // The pointers refer to the strings in environment, and argv below to those in args, so neither
  // vector may change from here on. All of it is prepared before the fork because the child must
  // not allocate memory.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string workingDirectory = options.workingDirectory.string();

  // Tells the parent whether exec worked. A successful exec closes the write end, so the parent
  // reads end of file; a failed step sends its errno instead. The constructor therefore returns
  // only once the program has really started.
  int report[2];
  MakePipe(report);
  Fd reportRead(report[0]);
  Fd reportWrite(report[1]);
  Fd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devNull.Get() < 0) ThrowErrno("open /dev/null");
  const pid_t parent = getpid();

  pid_ = fork();
  if (pid_ < 0) ThrowErrno("fork");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, in which case no signal would come; a
    // changed parent pid reveals that.
    if (getppid() != parent) _exit(127);
    const int out = options.stdoutFd >= 0 ? options.stdoutFd : devNull.Get();
    const int err = options.stderrFd >= 0 ? options.stderrFd : devNull.Get();
    int failure = 0;
    // The copies made by dup2 do not close on exec, unlike the descriptors they come from, so the
    // program keeps just these.
    if (dup2(devNull.Get(), 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) failure = errno;
    // Lifts close-on-exec and leaves the number unchanged, so the number can be passed on the
    // command line, as XServer does with -displayfd.
    if (!failure && options.inheritedFd > 2 && fcntl(options.inheritedFd, F_SETFD, 0) < 0) failure = errno;
    if (!failure && !workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) failure = errno;
    if (!failure) {
      // Searches PATH for a name without a slash, and returns only if it failed.
      execvpe(argv[0], argv.data(), envp.data());
      failure = errno;
    }
    [[maybe_unused]] const ssize_t written = write(reportWrite.Get(), &failure, sizeof failure);
    // Unlike exit, this skips the exit handlers and output buffers copied from the test process,
    // which would otherwise run and be flushed twice.
    _exit(127);
  }

  // As long as the parent held a write end itself, the read below would never reach end of file.
  reportWrite.Close();
  int failure = 0;
  ssize_t got;
  do {
    got = read(reportRead.Get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    // The destructor does not run for an object whose constructor throws, so the dead child has to
    // be collected here.
    Reap(true);
    throw std::runtime_error("cannot start " + Joined(options.argv) + ": " + std::strerror(failure));
  }
}

ChildProcess::~ChildProcess() {
  // A polite request first, so that the program can clean up, then SIGKILL if it is still there
  // after ten seconds.
  if (!IsRunning()) return;
  Signal(SIGTERM);
  if (!WaitForExit(std::chrono::seconds(10))) Kill();
}

// Returns true once the child has ended, and is the one place that collects its status. After that
// the recorded code answers and waitpid is not asked again, since the system may give the pid to
// another process.
bool ChildProcess::Reap(bool block) {
  if (exitCode_) return true;
  for (;;) {
    int status = 0;
    const pid_t got = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR) continue;
      // The status cannot be had, for instance because something else collected it. Counting the
      // child as ended with -1 keeps the waits from going on for nothing.
      exitCode_ = -1;
      return true;
    }
    if (WIFEXITED(status)) {
      exitCode_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      // SIGKILL, number 9, gives 137. A program may also exit with 137 by itself, and
      // endingSignal_ tells the two apart.
      exitCode_ = 128 + WTERMSIG(status);
      endingSignal_ = WTERMSIG(status);
    } else {
      continue;  // stopped or continued: still alive
    }
    return true;
  }
}

bool ChildProcess::IsRunning() { return !Reap(false); }

std::optional<int> ChildProcess::WaitForExit(Seconds timeout) {
  // The result is not needed, as exitCode_ stays empty while the child runs. A zero timeout makes
  // this a single check.
  WaitUntil([this] { return Reap(false); }, timeout, std::chrono::milliseconds(10));
  return exitCode_;
}

void ChildProcess::Signal(int signalNumber) {
  // A child that was not reaped keeps its pid, even when it has just ended, so after this check
  // the signal cannot reach a stranger.
  if (IsRunning()) kill(pid_, signalNumber);
}

void ChildProcess::Kill() {
  // SIGKILL cannot be caught or ignored, which is what allows the wait after it to have no
  // timeout.
  Signal(SIGKILL);
  Reap(true);
}

// --- RunCommand --------------------------------------------------------------

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& display,
                         Seconds timeout) {
  int outPipe[2];
  int errPipe[2];
  // Each pipe goes to its owners before the next one is made, so nothing leaks if the second
  // cannot be created.
  MakePipe(outPipe);
  Fd outRead(outPipe[0]);
  Fd outWrite(outPipe[1]);
  MakePipe(errPipe);
  Fd errRead(errPipe[0]);
  Fd errWrite(errPipe[1]);

  SpawnOptions options;
  options.argv = argv;
  options.display = display;
  options.stdoutFd = outWrite.Get();
  options.stderrFd = errWrite.Get();
  ChildProcess child(options);
  // The child has its own copies; with these still open the reads below would never report end of
  // file.
  outWrite.Close();
  errWrite.Close();

  CommandResult result;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
  bool outOpen = true;
  bool errOpen = true;
  char buffer[65536];
  // Both streams are drained together, because a child blocked on one full pipe would never finish
  // the other. The loop ends when every holder of the write ends has closed them, so a background
  // process that the command leaves behind can keep it going until the timeout.
  while ((outOpen || errOpen) && !result.timedOut) {
    // poll skips entries with a negative descriptor, which is how a finished stream drops out.
    pollfd fds[2] = {{outOpen ? outRead.Get() : -1, POLLIN, 0},
                     {errOpen ? errRead.Get() : -1, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      break;
    }
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("poll");
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, a hang-up included: the read first returns what is still
      // buffered and then 0, which closes the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        (i == 0 ? outOpen : errOpen) = false;
      }
    }
  }
  if (!result.timedOut) {
    // The output has ended but the process may need a moment to exit, so it gets at least a second
    // even when the deadline is nearly used up. One that closes its output and runs on counts as
    // timed out.
    const auto left = std::max(Seconds(deadline - Clock::now()), Seconds(1));
    if (auto code = child.WaitForExit(left)) {
      result.exitCode = *code;
      return result;
    }
    result.timedOut = true;
  }
  child.Kill();
  // Kill has reaped the child, so a code is there: 137 as a rule, or the command's own if it ended
  // just before. The output read so far stays in the result.
  result.exitCode = *child.WaitForExit(Seconds(0));
  return result;
}

// --- Geometry and Image ------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const Geometry& geometry) {
  // The X notation, as in 640x480+10-5. A negative number brings its own sign, so the plus is left
  // out for it.
  return out << geometry.width << "x" << geometry.height << (geometry.x < 0 ? "" : "+") << geometry.x
             << (geometry.y < 0 ? "" : "+") << geometry.y;
}

std::uint32_t Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) throw std::out_of_range("pixel outside the image");
  // Rows follow one another without padding, three bytes to a pixel: in an image 640 wide, (2, 1)
  // starts at (640 + 2) * 3 = 1926. The casts come before the multiplication so that it is not
  // done in int.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) * 3;
  return (static_cast<std::uint32_t>(rgb[at]) << 16) | (static_cast<std::uint32_t>(rgb[at + 1]) << 8) |
         rgb[at + 2];
}

std::size_t Image::CountDistinctColours() const {
  std::unordered_set<std::uint32_t> colours;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) colours.insert(Pixel(x, y));
  }
  return colours.size();
}

Image ParseXwd(const std::string& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Has to come before any header word is read, since ReadWord checks no bounds.
  if (bytes.size() < kXwdHeaderWords * 4) throw std::runtime_error("xwd: too short for a header");
  // xwd writes its header most significant byte first; accept the other
  // order too, as readers of the format do.
  bool headerMsbFirst = true;
  // The version doubles as a test of the byte order: 7 read the wrong way round is 0x07000000.
  if (ReadWord(data + 4 * kFileVersion, 4, true) != kXwdVersion) {
    if (ReadWord(data + 4 * kFileVersion, 4, false) != kXwdVersion) {
      throw std::runtime_error("xwd: not a version 7 file");
    }
    headerMsbFirst = false;
  }
  std::array<std::uint32_t, kXwdHeaderWords> h{};
  for (std::size_t i = 0; i < kXwdHeaderWords; ++i) h[i] = ReadWord(data + 4 * i, 4, headerMsbFirst);

  if (h[kPixmapFormat] != kZPixmap) throw std::runtime_error("xwd: only ZPixmap images are read");
  const std::uint32_t bitsPerPixel = h[kBitsPerPixel];
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
    throw std::runtime_error("xwd: unsupported bits per pixel " + std::to_string(bitsPerPixel));
  }
  const int bytesPerPixel = static_cast<int>(bitsPerPixel / 8);
  const std::uint64_t width = h[kPixmapWidth];
  const std::uint64_t height = h[kPixmapHeight];
  const std::uint64_t bytesPerLine = h[kBytesPerLine];
  // The limit of 32768 a side lets both sizes fit an int and keeps the products below well within
  // 64 bits.
  if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15) {
    throw std::runtime_error("xwd: implausible image size");
  }
  // Only a lower limit, since lines may be padded: three 24-bit pixels take 9 bytes but may occupy
  // 12. Rows are therefore stepped by bytesPerLine and not by width.
  if (bytesPerLine < width * static_cast<std::uint64_t>(bytesPerPixel)) {
    throw std::runtime_error("xwd: lines shorter than their pixels");
  }
  // The header size can exceed the fixed words, because the window's name follows them; the colour
  // map starts after both.
  const std::uint64_t colourAt = h[kHeaderSize];
  if (colourAt < kXwdHeaderWords * 4) throw std::runtime_error("xwd: header size too small");
  // The colour map lies before the pixels and has to be skipped even when the masks are used.
  const std::uint64_t pixelsAt = colourAt + std::uint64_t{h[kColourCount]} * kXwdColourSize;
  // This one check covers the reads of the colour map as well as those of the pixels.
  if (bytes.size() < pixelsAt + bytesPerLine * height) throw std::runtime_error("xwd: truncated image");

  // A true-colour file whose masks are all zero falls back to the colour map.
  const bool byMasks = (h[kVisualClass] == kTrueColor || h[kVisualClass] == kDirectColor) &&
                       (h[kRedMask] | h[kGreenMask] | h[kBlueMask]) != 0;
  std::unordered_map<std::uint32_t, std::uint32_t> colourMap;
  if (!byMasks) {
    for (std::uint32_t i = 0; i < h[kColourCount]; ++i) {
      const unsigned char* entry = data + colourAt + std::uint64_t{i} * kXwdColourSize;
      const std::uint32_t pixel = ReadWord(entry, 4, headerMsbFirst);
      // Channels in the map have 16 bits and the upper eight are kept, so 0xFFFF becomes 0xFF.
      const std::uint32_t r = ReadWord(entry + 4, 2, headerMsbFirst) >> 8;
      const std::uint32_t g = ReadWord(entry + 6, 2, headerMsbFirst) >> 8;
      const std::uint32_t b = ReadWord(entry + 8, 2, headerMsbFirst) >> 8;
      colourMap[pixel] = (r << 16) | (g << 8) | b;
    }
  }

  // The pixels have a byte order of their own, independent of the header's.
  const bool pixelsMsbFirst = h[kByteOrder] != 0;
  Image image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgb.resize(width * height * 3);
  std::uint8_t* out = image.rgb.data();
  for (std::uint64_t y = 0; y < height; ++y) {
    const unsigned char* line = data + pixelsAt + y * bytesPerLine;
    for (std::uint64_t x = 0; x < width; ++x) {
      const std::uint32_t pixel =
          ReadWord(line + x * static_cast<std::uint64_t>(bytesPerPixel), bytesPerPixel, pixelsMsbFirst);
      if (byMasks) {
        *out++ = ChannelFromMask(pixel, h[kRedMask]);
        *out++ = ChannelFromMask(pixel, h[kGreenMask]);
        *out++ = ChannelFromMask(pixel, h[kBlueMask]);
      } else {
        const auto found = colourMap.find(pixel);
        // A file with neither usable masks nor map entries ends here at its first pixel.
        if (found == colourMap.end()) throw std::runtime_error("xwd: pixel not in the colour map");
        *out++ = static_cast<std::uint8_t>(found->second >> 16);
        *out++ = static_cast<std::uint8_t>(found->second >> 8);
        *out++ = static_cast<std::uint8_t>(found->second);
      }
    }
  }
  return image;
}

void SavePng(const Image& image, const fs::path& path) {
  // The row iterators below rely on this size, so an image that breaks it is refused before they
  // are formed.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
    throw std::invalid_argument("SavePng: image size and pixels disagree");
  }
  std::vector<std::uint8_t> raw;
  const std::size_t lineBytes = static_cast<std::size_t>(image.width) * 3;
  raw.reserve((lineBytes + 1) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // Every PNG row begins with a filter byte, hence the extra one per line in the reservation
    // above.
    raw.push_back(0);  // filter type none
    const auto line = image.rgb.begin() + static_cast<std::ptrdiff_t>(lineBytes * static_cast<std::size_t>(y));
    raw.insert(raw.end(), line, line + static_cast<std::ptrdiff_t>(lineBytes));
  }
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(image.width));
  PutBigEndian(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace

  // The fixed signature comes first, then the chunks in an order PNG prescribes: IHDR at the start
  // and IEND, with an empty body, at the end.
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", StoredZlib(raw));
  PutChunk(file, "IEND", {});
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) throw std::runtime_error("SavePng: cannot write " + path.string());
}

// --- XServer -------------------------------------------------------------------

XServer::XServer(int width, int height, const fs::path& logDir)
    : XServer({"Xvfb", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
               "-nolisten", "tcp", "-noreset", "-nocursor"},
              logDir, "") {}

XServer::XServer(const std::vector<std::string>& serverArgv, const fs::path& logDir,
                 const std::string& hostDisplay) {
  fs::create_directories(logDir);
  int ready[2];
  MakePipe(ready);
  Fd readyRead(ready[0]);
  Fd readyWrite(ready[1]);
  const fs::path logPath = logDir / "xvfb.log";
  // Output and errors share this one open file, and so its write position, which keeps them from
  // overwriting each other.
  Fd log(OpenForWriting(logPath));

  // Xvfb picks a free display number itself and names it on the pipe once
  // it accepts clients, so parallel tests never race for a number.
  SpawnOptions options;
  options.argv = serverArgv;
  // Placed right after the program's name, ahead of its other arguments. The number holds in the
  // server too because inheritedFd is passed on unchanged.
  options.argv.insert(options.argv.begin() + 1, {"-displayfd", std::to_string(readyWrite.Get())});
  options.display = hostDisplay;
  options.stdoutFd = log.Get();
  options.stderrFd = log.Get();
  options.inheritedFd = readyWrite.Get();
  server_ = std::make_unique<ChildProcess>(options);
  // With this end closed, a server that dies early shows up as end of file at once and not after
  // the full minute.
  readyWrite.Close();
  log.Close();

  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  // The number may arrive in pieces, so only the newline marks it as complete.
  while (number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd fd = {readyRead.Get(), POLLIN, 0};
    const int got = left.count() > 0 ? poll(&fd, 1, static_cast<int>(left.count())) : 0;
    if (got < 0 && errno == EINTR) continue;
    char c;
    // Covers the timeout, a failed poll and a server that closed the pipe. If the server still
    // runs, the server_ member stops it while the exception leaves the constructor.
    if (got <= 0 || read(readyRead.Get(), &c, 1) != 1) {
      throw std::runtime_error(serverArgv[0] + " did not start; its log:\n" + ReadWholeFile(logPath));
    }
    number += c;
  }
  // "99" and a newline from the pipe become ":99".
  display_ = std::string(1, ':');
  display_ += Trimmed(number);
}

XServer::~XServer() { server_.reset(); }

CommandResult XServer::Run(const std::vector<std::string>& argv, Seconds timeout) const {
  return RunCommand(argv, display_, timeout);
}

// For commands that must succeed: a timeout or a non-zero exit becomes an exception that carries
// the command's error text.
CommandResult XServer::RunChecked(const std::vector<std::string>& argv) const {
  CommandResult result = Run(argv);
  if (result.timedOut || result.exitCode != 0) {
    throw std::runtime_error(Joined(argv) + " on " + display_ +
                             (result.timedOut ? " timed out" : " failed with code " + std::to_string(result.exitCode)) +
                             ": " + result.err);
  }
  return result;
}

Geometry XServer::ScreenGeometry() const { return ParseXwininfo(RunChecked({"xwininfo", "-root"}).out); }

std::vector<std::string> XServer::FindVisibleWindows(const std::string& namePattern) const {
  // xdotool reports "nothing found" with exit code 1 and no output.
  const CommandResult result = Run({"xdotool", "search", "--onlyvisible", "--name", namePattern});
  // The exit code is not looked at, so a search that fails for another reason also yields an empty
  // list, and a polling caller simply tries again.
  std::vector<std::string> ids;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    line = Trimmed(line);
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

std::string XServer::WindowName(const std::string& windowId) const {
  std::string name = RunChecked({"xdotool", "getwindowname", windowId}).out;
  // Removes just the newline that xdotool adds; Trimmed would also take spaces that belong to the
  // title.
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

Geometry XServer::WindowGeometry(const std::string& windowId) const {
  return ParseXwininfo(RunChecked({"xwininfo", "-id", windowId}).out);
}

void XServer::FocusWindow(const std::string& windowId) const {
  RunChecked({"xdotool", "windowfocus", windowId});
}

void XServer::PressKey(const std::string& keyName) const { RunChecked({"xdotool", "key", keyName}); }

void XServer::MoveMouse(int x, int y) const {
  RunChecked({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

void XServer::MouseDown(int button) const { RunChecked({"xdotool", "mousedown", std::to_string(button)}); }

void XServer::MouseUp(int button) const { RunChecked({"xdotool", "mouseup", std::to_string(button)}); }

// xwd walks the tree of windows over the root and fails with BadWindow when
// one goes while it looks, as Wine's windows come and go; ImageMagick's
// import reads the root's own pixels then. It is not the first choice, since
// ImageMagick refuses screens wider than its policy's limit, which xwd takes.
Image XServer::Screenshot() const {
  const std::vector<std::string> xwd = {"xwd", "-root", "-silent"};
  const CommandResult shot = Run(xwd);
  if (!shot.timedOut && shot.exitCode == 0) return ParseXwd(shot.out);
  // Any other failure, usually a timeout included, gets one more try with xwd, and RunChecked
  // throws if that fails too.
  if (shot.err.find("BadWindow") == std::string::npos) return ParseXwd(RunChecked(xwd).out);
  return ParseXwd(RunChecked({"import", "-window", "root", "xwd:-"}).out);
}

bool XServer::WaitForScreenChanges(int changes, Seconds timeout) const {
  Image previous = Screenshot();
  int seen = 0;
  return WaitUntil(
      [&] {
        Image now = Screenshot();
        // Compares size and all pixels with the shot before. Several frames between two shots
        // count as one change, so seen is a lower bound on the frames shown.
        if (now != previous) {
          ++seen;
          previous = std::move(now);
        }
        return seen >= changes;
      },
      timeout, std::chrono::milliseconds(20));
}

// --- AppUnderTest --------------------------------------------------------------

AppUnderTest::AppUnderTest(const XServer& server, const fs::path& logDir, const fs::path& workingDirectory,
                           const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment)
    : server_(server), stdoutPath_(logDir / "gravimorph.stdout"), stderrPath_(logDir / "gravimorph.stderr") {
  fs::create_directories(logDir);
  Fd out(OpenForWriting(stdoutPath_));
  Fd err(OpenForWriting(stderrPath_));
  SpawnOptions options;
  options.argv = {GravimorphBinary().string()};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.environment = environment;
  // Only a reference to the server is kept for later window searches, so the server must outlive
  // this object.
  options.display = server.Display();
  options.workingDirectory = workingDirectory;
  // The child works on its own copies; out and err close when this constructor returns, and Stdout
  // and Stderr read the files by path.
  options.stdoutFd = out.Get();
  options.stderrFd = err.Get();
  process_ = std::make_unique<ChildProcess>(options);
}

std::string AppUnderTest::WaitForWindow(Seconds timeout) {
  std::vector<std::string> ids;
  const bool found = WaitUntil(
      [&] {
        // An ended program also stops the wait, so that a crash at the start is reported at once
        // and not after the whole timeout.
        if (!process_->IsRunning()) return true;
        ids = server_.FindVisibleWindows("^Gravimorph$");
        return !ids.empty();
      },
      timeout, std::chrono::milliseconds(100));
  // Checked again because the wait ends alike for a window, an ended program and a timeout. The
  // exit code is already known here, so the zero timeout below is enough.
  if (!process_->IsRunning()) {
    throw std::runtime_error("gravimorph ended with code " + std::to_string(*process_->WaitForExit(Seconds(0))) +
                             " before its window appeared; stdout: " + Stdout() + " stderr: " + Stderr());
  }
  if (!found || ids.empty()) throw std::runtime_error("no visible Gravimorph window appeared");
  return ids.front();
}

std::string AppUnderTest::Stdout() const { return ReadWholeFile(stdoutPath_); }
std::string AppUnderTest::Stderr() const { return ReadWholeFile(stderrPath_); }

// --- GravimorphTest --------------------------------------------------------------

void GravimorphTest::Launch(int screenWidth, int screenHeight,
                            const std::vector<std::string>& arguments) {
  artifacts_ = ArtifactDirForCurrentTest();
  // The server's constructor returns once its display is ready, so the program can connect
  // straight away.
  server_ = std::make_unique<XServer>(screenWidth, screenHeight, artifacts_);
  app_ = std::make_unique<AppUnderTest>(*server_, artifacts_, DefaultDataDir(), arguments);
  windowId_ = app_->WaitForWindow(kStartTimeout);
  // There is no window manager: give the window the keyboard explicitly and
  // keep the pointer over a corner that every window size covers.
  server_->MoveMouse(100, 100);
  server_->FocusWindow(windowId_);
}

void GravimorphTest::TearDown() {
  // The picture must be taken while program and server still run. There is no server if Launch
  // failed before creating it.
  if (HasFailure() && server_) {
    // A screenshot that fails must not keep the two resets below from running.
    try {
      SavePng(server_->Screenshot(), artifacts_ / "failure.png");
    } catch (const std::exception& error) {
      std::cerr << "no failure screenshot: " << error.what() << "\n";
    }
  }
  // The program goes first: it holds a reference to the server and should end while its display
  // still exists.
  app_.reset();
  server_.reset();
}

}  // namespace e2e
