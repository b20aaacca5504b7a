// Where the real program reads its images when --images is not given: the
// working directory when it holds any of the five, else the program's own
// (for the build tree's program, the source tree's data folder), and only
// where neither holds them the warnings, naming both folders.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/screen_checks.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr Seconds kTimeout{60};
// The first letterbox band blacks out the rows of the message line, where
// the help hint is written at the start, so its letters stand on black.
const std::vector<std::string> kHintOnBlack = {"--letterbox", "1", "--polygons", "points"};
// Above the title, whose fading letters start at row 30 or below except in
// a frame where it jumps, and would add their own shades to a hint drawn
// without the font.
constexpr Box kMessageRow{0, 0, 400, 28};
// Enough text pixels for most of the hint's letters.
constexpr int kHintPixels = 100;

const char* const kImageFiles[] = {"font.bmp", "smoke128.bmp", "aurora2128.bmp", "cloud2128.bmp",
                                   "cloudbw2128.bmp"};

std::vector<std::string> Lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Missing(const std::string& file, const std::string& folders) {
  return "gravimorph: the image " + file + " in " + folders +
         " cannot be read: No such file or directory; drawing without it";
}

// Where the program under test lives, which folder it is started in, and
// what it should say and draw.
struct FolderCase {
  const char* name;
  // A copy of the program outside its build tree, beside none of its images.
  bool copiedAway;
  // The images put in the working folder.
  std::vector<std::string> imagesHere;
  bool textured;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class ImageFolderTest : public ::testing::TestWithParam<FolderCase> {
 protected:
  void SetUp() override {
    artifacts_ = ArtifactDirForCurrentTest();
    here_ = artifacts_ / "working folder";
    fs::create_directories(here_);
    for (const std::string& file : GetParam().imagesHere) fs::copy_file(DefaultDataDir() / file, here_ / file);
    program_ = GravimorphBinary();
    if (GetParam().copiedAway) {
      fs::create_directories(artifacts_ / "away" / "bin");
      program_ = artifacts_ / "away" / "bin" / "gravimorph";
      fs::copy_file(GravimorphBinary(), program_);
    }
  }

  ChildProcess& Start(const XServer& server) {
    const int err = open((artifacts_ / "gravimorph.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    SpawnOptions options;
    options.argv = {program_.string()};
    options.argv.insert(options.argv.end(), kHintOnBlack.begin(), kHintOnBlack.end());
    options.display = server.Display();
    options.workingDirectory = here_;
    options.stderrFd = err;
    process_ = std::make_unique<ChildProcess>(options);
    close(err);
    return *process_;
  }

  // One warning, naming the folders looked in, for each image that is not
  // in the working folder when it holds any; none when the program's own
  // images were found.
  std::vector<std::string> ExpectedWarnings() const {
    const std::string here = fs::canonical(here_).string();
    const std::vector<std::string>& present = GetParam().imagesHere;
    std::string folders = here;
    // The copy looks where an installed program keeps its images.
    if (GetParam().copiedAway) folders += " or " + (fs::canonical(artifacts_) / "share" / "gravimorph").string();
    std::vector<std::string> warnings;
    if (present.empty() && !GetParam().copiedAway) return warnings;
    for (const char* file : kImageFiles) {
      if (std::find(present.begin(), present.end(), file) == present.end()) warnings.push_back(Missing(file, folders));
    }
    return warnings;
  }

  std::string Stderr() const { return ReadWholeFile(artifacts_ / "gravimorph.err"); }

  fs::path artifacts_;
  fs::path here_;
  fs::path program_;
  std::unique_ptr<ChildProcess> process_;
};

TEST_P(ImageFolderTest, ReadsTheImagesFromTheFirstFolderThatHoldsAnyAndWarnsOnlyOfMissingOnes) {
  XServer server(kWidth, kHeight, artifacts_);
  ChildProcess& program = Start(server);
  // Before its full-screen window is up, the screen shows the server's own
  // background, whose pattern reads as text.
  std::vector<std::string> windows;
  ASSERT_TRUE(WaitUntil(
      [&] {
        windows = server.FindVisibleWindows("^Gravimorph$");
        return !program.IsRunning() || !windows.empty();
      },
      kTimeout));
  // The title trembles below the hint and now and then jumps for a single
  // frame, its letters reaching into the message line with shades of their
  // own; so the hint's shades are those of the frame that shows the fewest,
  // looked for while the hint is up.
  PixelSet hint;
  Image shot;
  bool hintSeen = false;
  std::size_t fewestShades = std::numeric_limits<std::size_t>::max();
  WaitUntil(
      [&] {
        if (!program.IsRunning()) return true;
        const Image now = server.Screenshot();
        hint = FindPixels(now, kMessageRow, IsTextPixel);
        if (hint.count < kHintPixels) return hintSeen;
        hintSeen = true;
        shot = now;
        fewestShades = std::min(fewestShades, CountShades(now, kMessageRow, IsTextOverBlackPixel));
        return GetParam().textured || fewestShades < kFontShades;
      },
      kTimeout, Seconds(0.1));
  ASSERT_TRUE(program.IsRunning()) << Stderr();
  ASSERT_TRUE(hintSeen) << "no help hint on the message line; only " << hint;
  SavePng(shot, artifacts_ / "hint.png");
  server.FocusWindow(windows.front());
  server.PressKey("Escape");
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(0));

  if (GetParam().textured) {
    EXPECT_GE(fewestShades, kFontShades) << "the hint is solid blocks, drawn without the font";
  } else {
    EXPECT_LT(fewestShades, kFontShades) << "the hint was drawn from a font";
  }
  EXPECT_EQ(Lines(Stderr()), ExpectedWarnings()) << Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    StartedWithoutImages, ImageFolderTest,
    ::testing::Values(FolderCase{"EmptyFolderTakesTheSourceTreesImages", false, {}, true},
                      FolderCase{"OneImageHereKeepsTheWorkingFolder", false, {"font.bmp"}, true},
                      FolderCase{"ProgramAwayFromItsImagesWarnsNamingBothFolders", true, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
