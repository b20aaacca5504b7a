// Whole pictures: every scene of scenes.txt drawn by tools/render_frames on
// a private X server and compared with its committed frame in this folder,
// and one scene drawn again and again to show that the frames are
// reproducible to the byte, whatever llvmpipe's number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/golden/scenes.h"
#include "tests/support/harness.h"
#include "tools/png_image.h"

namespace {
namespace fs = std::filesystem;

// Room for Mesa's rounding, none for a real change: a pixel differs when one
// of its channels is more than 2 off, and a picture may have 0.1 % of those.
constexpr int kChannelTolerance = 2;
constexpr double kDifferingShareAllowed = 0.001;
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
// The size the golden frames are made on (tools/CMakeLists.txt).
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr e2e::Seconds kRenderTimeout{240};
constexpr char kRegenerateCommand[] = "cmake --build <build folder> --target golden_frames";

using Scene = GoldenScene;

std::vector<Scene> ReadScenes() { return ReadGoldenScenes(GOLDEN_DIR "/scenes.txt"); }

Scene FindScene(const std::string& name) {
  for (const Scene& scene : ReadScenes()) {
    if (scene.name == name) return scene;
  }
  throw std::runtime_error("no scene " + name + " in scenes.txt");
}

// Sets or clears one environment variable for the processes started while
// it lives; nothing: the variable cleared, so the child gets its default.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// What render_frames printed (the size, the frames and the renderer) goes to
// `report` when one is given.
::testing::AssertionResult Render(const e2e::XServer& server, const Scene& scene,
                                  const fs::path& output, std::string* report = nullptr) {
  std::vector<std::string> argv = {RENDER_FRAMES_PATH, "--width", std::to_string(kFrameWidth),
                                   "--height", std::to_string(kFrameHeight), "--out",
                                   output.string()};
  argv.insert(argv.end(), scene.events.begin(), scene.events.end());
  const e2e::CommandResult result = server.Run(argv, kRenderTimeout);
  if (result.timedOut || result.exitCode != 0) {
    return ::testing::AssertionFailure()
           << "render_frames " << (result.timedOut ? "timed out" : "failed") << " on scene "
           << scene.name << " (exit code " << result.exitCode << "): " << result.err;
  }
  if (report) *report = result.out;
  return ::testing::AssertionSuccess();
}

RgbImage ReadPicture(const fs::path& path) {
  RgbImage image;
  std::string error;
  if (!ReadPng(path.string(), image, error)) {
    throw std::runtime_error("cannot read " + path.string() + ": " + error);
  }
  return image;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Comparison {
  long differingPixels = 0;
  int largestDifference = 0;
};

int ChannelDifference(const RgbImage& a, const RgbImage& b, std::size_t i) {
  return std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
}

// Both pictures have the same size.
Comparison Compare(const RgbImage& expected, const RgbImage& actual) {
  Comparison result;
  for (std::size_t pixel = 0; pixel < expected.rgb.size(); pixel += 3) {
    int largest = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      largest = std::max(largest, ChannelDifference(expected, actual, pixel + c));
    }
    if (largest > kChannelTolerance) ++result.differingPixels;
    result.largestDifference = std::max(result.largestDifference, largest);
  }
  return result;
}

// The expected frame in grey at half its brightness, so that the scene can
// still be made out, with every pixel beyond the tolerance in full red.
RgbImage DifferencePicture(const RgbImage& expected, const RgbImage& actual) {
  RgbImage picture = expected;
  for (std::size_t pixel = 0; pixel < expected.rgb.size(); pixel += 3) {
    int largest = 0;
    int sum = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      largest = std::max(largest, ChannelDifference(expected, actual, pixel + c));
      sum += expected.rgb[pixel + c];
    }
    const bool differs = largest > kChannelTolerance;
    const auto grey = static_cast<std::uint8_t>(sum / 6);
    picture.rgb[pixel] = differs ? 255 : grey;
    picture.rgb[pixel + 1] = differs ? 0 : grey;
    picture.rgb[pixel + 2] = differs ? 0 : grey;
  }
  return picture;
}

void WritePicture(const fs::path& path, const RgbImage& image) {
  std::string error;
  if (!WritePng(path.string(), image, error)) {
    throw std::runtime_error("cannot write " + path.string() + ": " + error);
  }
}

class GoldenFrameTest : public ::testing::TestWithParam<Scene> {};

TEST_P(GoldenFrameTest, MatchesCommittedFrame) {
  const Scene& scene = GetParam();
  const fs::path golden = fs::path(GOLDEN_DIR) / (scene.name + ".png");
  ASSERT_TRUE(fs::exists(golden)) << "no golden frame " << golden << "; make it with "
                                  << kRegenerateCommand << " and look at it";
  const fs::path artifacts = e2e::ArtifactDirForCurrentTest();
  const fs::path actualPath = artifacts / "actual.png";
  std::string report;
  {
    const e2e::XServer server(kScreenWidth, kScreenHeight, artifacts);
    ASSERT_TRUE(Render(server, scene, actualPath, &report));
  }
  const RgbImage expected = ReadPicture(golden);
  const RgbImage actual = ReadPicture(actualPath);
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);

  const Comparison comparison = Compare(expected, actual);
  const long pixels = static_cast<long>(expected.width) * expected.height;
  const long allowed = static_cast<long>(pixels * kDifferingShareAllowed);
  if (comparison.differingPixels <= allowed) return;
  const fs::path expectedPath = artifacts / "expected.png";
  const fs::path differencePath = artifacts / "difference.png";
  fs::copy_file(golden, expectedPath, fs::copy_options::overwrite_existing);
  WritePicture(differencePath, DifferencePicture(expected, actual));
  ADD_FAILURE() << "scene " << scene.name << ": " << comparison.differingPixels << " of "
                << pixels << " pixels differ by more than " << kChannelTolerance
                << " in a channel (at most " << allowed << " may), the largest difference is "
                << comparison.largestDifference << "\n  expected:   " << expectedPath.string()
                << "\n  actual:     " << actualPath.string()
                << "\n  difference: " << differencePath.string() << " (red: beyond the tolerance)"
                << "\nIf the change is meant, regenerate with " << kRegenerateCommand
                << " and look at the new frame before committing it.\n"
                << report;
}

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenFrameTest, ::testing::ValuesIn(ReadScenes()),
                         [](const ::testing::TestParamInfo<Scene>& info) {
                           return info.param.name;
                         });

// The trails scene adds up several seconds of blended frames, where any
// difference in rounding between runs or between threads would show.
TEST(RenderFramesTest, SameBytesOnEveryRunAndWithOneLlvmpipeThread) {
  const Scene scene = FindScene("trails");
  const fs::path artifacts = e2e::ArtifactDirForCurrentTest();
  const e2e::XServer server(kScreenWidth, kScreenHeight, artifacts);
  struct Run {
    const char* file;
    std::optional<std::string> threads;
  };
  const Run runs[] = {{"first.png", std::nullopt},
                      {"second.png", std::nullopt},
                      {"one_thread.png", std::string("1")}};
  for (const Run& run : runs) {
    const ScopedEnvironment threads("LP_NUM_THREADS", run.threads);
    ASSERT_TRUE(Render(server, scene, artifacts / run.file));
  }
  const std::string first = ReadBytes(artifacts / runs[0].file);
  ASSERT_FALSE(first.empty());
  for (const Run& run : {runs[1], runs[2]}) {
    const fs::path path = artifacts / run.file;
    EXPECT_TRUE(ReadBytes(path) == first)
        << path.string() << " differs from " << (artifacts / runs[0].file).string()
        << "; the largest channel difference is "
        << Compare(ReadPicture(artifacts / runs[0].file), ReadPicture(path)).largestDifference;
  }
}
}  // namespace
