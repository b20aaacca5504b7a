// The harness's own pieces that the other end-to-end tests trust: the xwd
// reader, the PNG writer and the child-process handling.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/harness.h"

// After GoogleTest, whose names Xlib's macros (None, Bool) would take.
#include <X11/Xlib.h>

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Appends the low bytes of value in the chosen order and drops higher ones. For 0x0102 in two
// bytes, most significant first shifts by 8 then 0 and gives 01 02; the other order shifts by 0
// then 8 and gives 02 01.
void PutWord(std::string& out, std::uint32_t value, int bytes, bool msbFirst) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (msbFirst ? bytes - 1 - i : i);
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// One file layout for MakeXwd with the colours its decoding must give. The two byte orders vary
// separately: the header order also governs the colour entries, the pixel order only the picture
// data.
struct XwdCase {
  const char* name;
  bool headerMsbFirst;
  bool pixelsMsbFirst;
  std::uint32_t bitsPerPixel;
  std::uint32_t visualClass;
  std::uint32_t masks[3];
  std::vector<std::uint32_t> pixels;      // 3 x 2, rows from the top
  std::vector<std::uint32_t> colourMap;   // pairs: pixel value, 0xRRGGBB
  std::vector<std::uint32_t> expected;    // 0xRRGGBB per pixel
};

// Writes an xwd file the way the X tool lays it out: 25 header words, the
// window name, the colour entries, then padded lines of pixels.
std::string MakeXwd(const XwdCase& c, int width = 3, int height = 2) {
  const std::string name = "test window";
  // 25 words of 4 bytes, then the name and its closing zero: 100 + 11 + 1 = 112.
  const std::uint32_t headerSize = 100 + static_cast<std::uint32_t>(name.size()) + 1;
  const std::uint32_t bytesPerPixel = c.bitsPerPixel / 8;
  // Rounds the row up to a multiple of 4 bytes and adds 4 more, so every row ends in padding.
  // Three 24-bit pixels take 9 bytes, rounded to 12, written as 16; a reader that steps by width
  // instead of this field goes wrong from the second row on.
  const std::uint32_t bytesPerLine = (static_cast<std::uint32_t>(width) * bytesPerPixel + 3) / 4 * 4 + 4;
  const std::uint32_t colours = static_cast<std::uint32_t>(c.colourMap.size() / 2);
  // The order of the words is the file format. RefusesWhatItCannotRead patches the version and the
  // pixmap format by byte offset, so moving a word here breaks that test too.
  const std::uint32_t words[25] = {headerSize, 7, 2, 24, static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height), 0, c.pixelsMsbFirst ? 1u : 0u,
                                   32, 0, 32, c.bitsPerPixel, bytesPerLine, c.visualClass,
                                   c.masks[0], c.masks[1], c.masks[2], 8, colours, colours,
                                   static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                   0, 0, 0};
  std::string out;
  for (std::uint32_t word : words) PutWord(out, word, 4, c.headerMsbFirst);
  out += name;
  out.push_back('\0');
  for (std::size_t i = 0; i < colours; ++i) {
    const std::uint32_t rgb = c.colourMap[2 * i + 1];
    PutWord(out, c.colourMap[2 * i], 4, c.headerMsbFirst);
    // Colour entries hold 16 bits per channel. Multiplying by 257 repeats the byte, so 0x80
    // becomes 0x8080 and 0xFF becomes 0xFFFF, and the high byte is the original value.
    PutWord(out, ((rgb >> 16) & 0xFF) * 257, 2, c.headerMsbFirst);
    PutWord(out, ((rgb >> 8) & 0xFF) * 257, 2, c.headerMsbFirst);
    PutWord(out, (rgb & 0xFF) * 257, 2, c.headerMsbFirst);
    // Fills the entry up to 12 bytes: 4 for the pixel value, 6 for the channels, 2 here. The
    // explicit length keeps the zero byte, at which a plain C string would end.
    out += std::string("\x07\x00", 2);
  }
  for (int y = 0; y < height; ++y) {
    std::string line;
    for (int x = 0; x < width; ++x) {
      PutWord(line, c.pixels[static_cast<std::size_t>(y * width + x)], static_cast<int>(bytesPerPixel),
              c.pixelsMsbFirst);
    }
    // The padding is not zero, so a reader that takes it for pixels yields wrong colours rather
    // than a plausible black.
    line.resize(bytesPerLine, '\x55');
    out += line;
  }
  return out;
}

void PrintTo(const XwdCase& c, std::ostream* out) { *out << c.name; }

class XwdFormats : public ::testing::TestWithParam<XwdCase> {};

TEST_P(XwdFormats, DecodesEveryPixel) {
  const XwdCase& c = GetParam();
  const Image image = ParseXwd(MakeXwd(c));
  // The size checks are fatal because the loop below would otherwise ask for pixels outside a
  // smaller image.
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(image.Pixel(x, y), c.expected[static_cast<std::size_t>(y * 3 + x)]) << "at " << x << "," << y;
    }
  }
}

// In the first case 0xFF000000 must come out black, since its top byte lies outside all three
// masks. In the Bgr case the red mask is the low byte, so 0x563412 reads as 0x123456. In the 565
// case 0x8410 holds red 16, green 32 and blue 16, which widen by repeating their high bits to
// 0x84, 0x82 and 0x84.
INSTANTIATE_TEST_SUITE_P(
    Layouts, XwdFormats,
    ::testing::Values(
        // What Xvfb at depth 24 gives on a little-endian machine.
        XwdCase{"TrueColour32Lsb", true, false, 32, 4, {0xFF0000, 0x00FF00, 0x0000FF},
                {0x00123456, 0xFF000000, 0x00FFFFFF, 0x00010203, 0x00FF0000, 0x000000FF}, {},
                {0x123456, 0x000000, 0xFFFFFF, 0x010203, 0xFF0000, 0x0000FF}},
        XwdCase{"TrueColour32HeaderLsbPixelsMsb", false, true, 32, 4, {0xFF0000, 0x00FF00, 0x0000FF},
                {0x00ABCDEF, 0x00000000, 0x00808080, 0x00FF00FF, 0x0000FF00, 0x00102030}, {},
                {0xABCDEF, 0x000000, 0x808080, 0xFF00FF, 0x00FF00, 0x102030}},
        XwdCase{"TrueColour24Bgr", true, true, 24, 4, {0x0000FF, 0x00FF00, 0xFF0000},
                {0x563412, 0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000}, {},
                {0x123456, 0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF}},
        // Five and six bits per channel stretch to the full 8-bit range.
        XwdCase{"DirectColour16Rgb565", true, false, 16, 5, {0xF800, 0x07E0, 0x001F},
                {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410}, {},
                {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x848284}},
        XwdCase{"PseudoColour8", true, false, 8, 3, {0, 0, 0},
                {0, 1, 2, 2, 1, 0}, {0, 0x000000, 1, 0xFF8000, 2, 0x0A0B0C},
                {0x000000, 0xFF8000, 0x0A0B0C, 0x0A0B0C, 0xFF8000, 0x000000}}),
    [](const ::testing::TestParamInfo<XwdCase>& info) { return std::string(info.param.name); });

TEST(XwdReader, RefusesWhatItCannotRead) {
  const XwdCase good{"", true, false, 32, 4, {0xFF0000, 0x00FF00, 0x0000FF}, {0, 0, 0, 0, 0, 0}, {}, {}};
  const std::string file = MakeXwd(good);
  EXPECT_THROW(ParseXwd(file.substr(0, 60)), std::runtime_error) << "header cut short";
  // The byte cut off is padding of the last row, so the reader has to demand whole rows and not
  // just enough bytes for the pixels.
  EXPECT_THROW(ParseXwd(file.substr(0, file.size() - 1)), std::runtime_error) << "pixels cut short";
  std::string xyPixmap = file;
  // The header is written most significant byte first, so the low byte of the third word (bytes 8
  // to 11) is at 11, and that of the version word before it at 7.
  xyPixmap[11] = 1;  // pixmap format XYPixmap
  EXPECT_THROW(ParseXwd(xyPixmap), std::runtime_error);
  std::string version6 = file;
  version6[7] = 6;
  EXPECT_THROW(ParseXwd(version6), std::runtime_error);
  XwdCase missingColour{"", true, false, 8, 3, {0, 0, 0}, {0, 1, 2, 0, 1, 2}, {0, 0, 1, 0}, {}};
  EXPECT_THROW(ParseXwd(MakeXwd(missingColour)), std::runtime_error) << "pixel 2 has no colour entry";
}

// Gives an empty string when the file cannot be opened, so a missing file shows up in the caller's
// comparison or substr.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ImageMagick's reading of a file as raw 8-bit RGB: an independent decoder.
std::vector<std::uint8_t> DecodeWithImageMagick(const std::string& format, const fs::path& path) {
  // The format prefix picks ImageMagick's decoder whatever the file is called. The result has
  // three bytes per pixel, row by row, the layout of Image::rgb. The check below is not fatal
  // because GoogleTest's fatal form works only in functions that return void.
  const CommandResult result =
      RunCommand({"convert", format + ":" + path.string(), "-depth", "8", "rgb:-"}, "", Seconds(120));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return std::vector<std::uint8_t>(result.out.begin(), result.out.end());
}

TEST(PngWriter, WritesAFileThatImageMagickReadsBack) {
  // Wider than one stored deflate block of 65535 bytes, so the block split
  // and the checksums over several blocks are exercised.
  Image image;
  // 301 x 97 pixels are 87591 bytes of colour, more than one block holds but less than two.
  image.width = 301;
  image.height = 97;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The casts wrap on purpose: x = 300 is stored as 44, and y = 96 gives 288, stored as 32.
      // Each channel follows its own pattern, so swapped channels or shifted rows show.
      image.rgb.push_back(static_cast<std::uint8_t>(x));
      image.rgb.push_back(static_cast<std::uint8_t>(y * 3));
      image.rgb.push_back(static_cast<std::uint8_t>((x * y) ^ 0x5A));
    }
  }
  const fs::path path = ArtifactDirForCurrentTest() / "pattern.png";
  SavePng(image, path);
  // The signature's first byte is not a letter, so the name starts at index 1.
  EXPECT_EQ(ReadAll(path).substr(1, 3), "PNG");
  EXPECT_EQ(DecodeWithImageMagick("png", path), image.rgb);
}

TEST(ChildProcesses, ReportExitCodesSignalsAndOutput) {
  const CommandResult ok = RunCommand({"sh", "-c", "printf out; printf err >&2; exit 3"}, "", Seconds(60));
  EXPECT_FALSE(ok.timedOut);
  EXPECT_EQ(ok.exitCode, 3);
  EXPECT_EQ(ok.out, "out");
  EXPECT_EQ(ok.err, "err");

  // The time limit runs out long before the sleep does. The killed child is reported the way a
  // shell would, as 128 + 9 = 137.
  const CommandResult slow = RunCommand({"sleep", "30"}, "", Seconds(0.2));
  EXPECT_TRUE(slow.timedOut);
  EXPECT_EQ(slow.exitCode, 128 + SIGKILL);

  ChildProcess child(SpawnOptions{{"sleep", "30"}, "", {}, -1, -1, -1, {}});
  EXPECT_TRUE(child.IsRunning());
  // Running out of time here gives an empty result and must leave the child alive, as the next
  // step signals it.
  EXPECT_FALSE(child.WaitForExit(Seconds(0.05)).has_value());
  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitForExit(Seconds(60)), 128 + SIGTERM);
  EXPECT_EQ(child.EndingSignal(), SIGTERM);

  // The same code given to exit is no death by a signal.
  ChildProcess exited(SpawnOptions{{"sh", "-c", "exit " + std::to_string(128 + SIGTERM)}, "", {}, -1, -1, -1, {}});
  // Both children report 143, so only EndingSignal tells a death by SIGTERM from a plain exit with
  // that number.
  EXPECT_EQ(exited.WaitForExit(Seconds(60)), 128 + SIGTERM);
  EXPECT_EQ(exited.EndingSignal(), std::nullopt);

  // A program that cannot be started has to surface as an exception from the constructor, not as
  // an exit code.
  EXPECT_THROW(ChildProcess(SpawnOptions{{"/nonexistent/program"}, "", {}, -1, -1, -1, {}}), std::runtime_error);
}

TEST(ChildProcesses, SeeTheDisplayAndFolderTheyAreGiven) {
  const fs::path folder = ArtifactDirForCurrentTest();
  const CommandResult result = RunCommand({"sh", "-c", "echo $DISPLAY; pwd"}, ":4711", Seconds(60));
  EXPECT_EQ(result.out.substr(0, 6), ":4711\n");

  const fs::path log = folder / "pwd.txt";
  {
    // Creates the empty file, because the open below has no O_CREAT and would fail without it.
    std::ofstream touch(log);
  }
  const int fd = ::open(log.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ChildProcess child(SpawnOptions{{"pwd"}, "", folder, fd, -1, -1, {}});
  ::close(fd);
  EXPECT_EQ(child.WaitForExit(Seconds(60)), 0);
  // The folder is made canonical because pwd may print the path with symbolic links resolved.
  EXPECT_EQ(ReadAll(log), fs::canonical(folder).string() + "\n");

  // Variables given to the child replace inherited ones of the same name.
  const fs::path env = folder / "env.txt";
  const int envFd = ::open(env.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(envFd, 0);
  // HOME is usually inherited and tests replacement; the other name tests a plain addition. The
  // bar shows which of the two is missing if one comes out empty.
  ChildProcess shell(SpawnOptions{{"sh", "-c", "echo \"$HOME|$GRAVIMORPH_E2E_ONLY\""}, "", {}, envFd, -1, -1,
                                  {"HOME=/given/home", "GRAVIMORPH_E2E_ONLY=yes"}});
  ::close(envFd);
  EXPECT_EQ(shell.WaitForExit(Seconds(60)), 0);
  EXPECT_EQ(ReadAll(env), "/given/home|yes\n");
}

class ScreenshotTest : public GravimorphTest {};

// The screen reader against ImageMagick's on a real, busy picture of the
// program: the decoders must agree on every pixel.
TEST_F(ScreenshotTest, AgreesWithImageMagickOnARealScreen) {
  Launch(800, 600);
  ASSERT_TRUE(Server().WaitForScreenChanges(2, kStartTimeout));
  // A single capture feeds both decoders. The program keeps drawing, so two captures could differ
  // without either decoder being wrong.
  const CommandResult xwd = Server().Run({"xwd", "-root", "-silent"});
  ASSERT_EQ(xwd.exitCode, 0) << xwd.err;
  const fs::path path = Artifacts() / "screen.xwd";
  {
    // The inner scope closes the stream, so the whole file is on disk before ImageMagick opens it.
    std::ofstream out(path, std::ios::binary);
    out << xwd.out;
  }
  const Image image = ParseXwd(xwd.out);
  ASSERT_EQ(image.width, 800);
  ASSERT_EQ(image.height, 600);
  // Guards against an empty success: two decoders agree easily on a blank screen.
  EXPECT_GT(image.CountDistinctColours(), 100u) << "the program's picture should be far from flat";
  EXPECT_EQ(DecodeWithImageMagick("xwd", path), image.rgb);
  EXPECT_EQ(Server().ScreenGeometry(), (Geometry{0, 0, 800, 600}));
}

// Windows that appear and go while the screen is read, as Wine's do: every
// screenshot of the root still comes back whole. The windows are made and
// destroyed in batches, as fast as the server takes them.
TEST(Screenshot, TakesTheRootWhileWindowsComeAndGo) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 240;
  constexpr int kBatch = 20;
  constexpr int kScreenshots = 40;
  const XServer server(kWidth, kHeight, ArtifactDirForCurrentTest());
  // While the thread runs, this connection is used by that thread alone; the main thread touches
  // it again only after the join.
  Display* display = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(display, nullptr);
  std::atomic<bool> done{false};
  std::atomic<int> batches{0};
  std::thread churn([&] {
    const Window root = DefaultRootWindow(display);
    while (!done) {
      Window windows[kBatch];
      for (Window& window : windows) {
        window = XCreateSimpleWindow(display, root, 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(display, window);
      }
      // Sends the batch on its way without waiting for an answer, so the windows reach the server
      // before the requests that destroy them are queued.
      XFlush(display);
      for (Window window : windows) XDestroyWindow(display, window);
      XFlush(display);
      ++batches;
    }
  });
  // Not fatal on purpose: returning from here would destroy a thread that is still joinable, which
  // ends the whole test program.
  EXPECT_TRUE(WaitUntil([&] { return batches > 0; }, Seconds(60))) << "no window was made";
  int taken = 0;
  std::string failure;
  for (int i = 0; i < kScreenshots && failure.empty(); ++i) {
    // An exception must not leave the loop either, for the same reason. Its text is kept for the
    // final check and stops further attempts.
    try {
      // Adds 1 for a screenshot of full width and 0 otherwise, so a wrong size also makes the
      // final count fall short of 40.
      taken += server.Screenshot().width == kWidth;
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }
  // The flag has to be set before the join, or the thread would loop on and the join would not
  // return. The connection is closed last because the thread uses it up to its end.
  done = true;
  churn.join();
  XCloseDisplay(display);
  EXPECT_EQ(taken, kScreenshots) << failure;
}

}  // namespace
}  // namespace e2e
