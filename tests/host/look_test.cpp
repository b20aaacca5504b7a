// The look chosen on the command line, as a screen saver's settings dialog
// passes it, seen on the screen: the flame texture instead of the tinted
// cloud, and the sky without its stars.
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/host/host_window.h"
#include "tests/support/harness.h"
#include "tests/support/screen_checks.h"

namespace e2e {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr Seconds kTimeout{60};
constexpr int kLeastShades = 500;
constexpr int kPicturesLookedAt = 5;
constexpr std::size_t kFramesBetweenPictures = 20;

int Red(std::uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
int Green(std::uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
int Blue(std::uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

// Red to orange: red leads, green well below it, hardly any blue. The
// default look multiplies a grey cloud by a tint whose channels stay within
// 0.4 to 1, so its blue never falls below 0.4 of its red: no pixel of its
// funnel can pass, only a rare particle.
bool IsRedOrOrange(std::uint32_t rgb) {
  const int r = Red(rgb);
  return r >= Green(rgb) && Green(rgb) * 10 <= r * 8 && Blue(rgb) * 10 <= r * 3;
}

struct ColourReport {
  int lit = 0;
  int redOrOrange = 0;
  std::size_t shades = 0;

  double RedOrOrangeShare() const { return lit > 0 ? static_cast<double>(redOrOrange) / lit : 0.0; }
  // The funnel in view, textured: a large lit area of many shades.
  bool ShowsTexturedFunnel() const {
    return lit >= kWindowWidth * kWindowHeight / 12 && shades >= static_cast<std::size_t>(kLeastShades);
  }
};

std::ostream& operator<<(std::ostream& out, const ColourReport& r) {
  return out << "lit pixels " << r.lit << " (want " << kWindowWidth * kWindowHeight / 12 << "), shades "
             << r.shades << " (want " << kLeastShades << "), red or orange share " << r.RedOrOrangeShare();
}

ColourReport LookAtColours(const Image& shot) {
  const Box whole{0, 0, shot.width, shot.height};
  ColourReport report;
  report.lit = FindPixels(shot, whole, IsLit).count;
  report.redOrOrange = FindPixels(shot, whole, [](std::uint32_t rgb) { return IsLit(rgb) && IsRedOrOrange(rgb); }).count;
  report.shades = CountShades(shot, whole, IsLit);
  return report;
}

// Stars: small points on black, away from anything lit. The title's corner
// is left out.
int CountStars(const Image& shot) {
  const Box title{0, 0, shot.width * 3 / 5, shot.height * 2 / 5};
  const Box whole{0, 0, shot.width, shot.height};
  return CountIsolatedPoints(shot, whole, 90, 40, 3) - CountIsolatedPoints(shot, title, 90, 40, 3);
}

// The program in host mode, in a window the test made as a saver would.
class LookTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& look) {
    artifacts_ = ArtifactDirForCurrentTest();
    server_ = std::make_unique<XServer>(kScreenWidth, kScreenHeight, artifacts_);
    window_ = std::make_unique<HostWindow>(*server_, kWindowWidth, kWindowHeight, WindowVisual::kDefault);
    frames_ = std::make_unique<FrameCounter>(*server_, window_->Id());
    // The start that stand-alone runs have, not host mode's random one.
    std::vector<std::string> arguments = {"--window-id", window_->IdText(), "--seed", "0"};
    arguments.insert(arguments.end(), look.begin(), look.end());
    app_ = std::make_unique<AppUnderTest>(*server_, artifacts_, DefaultDataDir(), arguments);
  }

  void TearDown() override {
    app_.reset();
    frames_.reset();
    window_.reset();
    server_.reset();
  }

  // The picture once the given number of new frames has reached the window.
  Image PictureAfterFrames(std::size_t frames) {
    frames_->TakeFrameTimes();
    std::size_t seen = 0;
    WaitUntil(
        [&] {
          seen += frames_->TakeFrameTimes().size();
          return seen >= frames || !app_->Process().IsRunning();
        },
        kTimeout);
    return window_->Capture();
  }

  std::string ProgramOutput() const { return "\nstdout: " + app_->Stdout() + "\nstderr: " + app_->Stderr(); }

  std::filesystem::path artifacts_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<HostWindow> window_;
  std::unique_ptr<FrameCounter> frames_;
  std::unique_ptr<AppUnderTest> app_;
};

struct TextureCase {
  const char* name;
  std::vector<std::string> look;
  bool redAndOrange;
};
void PrintTo(const TextureCase& c, std::ostream* out) { *out << c.name; }

class TextureTest : public LookTest, public ::testing::WithParamInterface<TextureCase> {};

// The camera drifts, so the test waits for a picture with the funnel well
// in view and judges its colours there.
TEST_P(TextureTest, TheFunnelShowsTheChosenTexture) {
  Start(GetParam().look);
  Image shot;
  ColourReport report;
  const bool seen = WaitUntil(
      [&] {
        if (!app_->Process().IsRunning()) return true;
        shot = window_->Capture();
        report = LookAtColours(shot);
        return report.ShowsTexturedFunnel();
      },
      kTimeout, Seconds(0.1));
  SavePng(shot, artifacts_ / "funnel.png");
  ASSERT_TRUE(seen && app_->Process().IsRunning()) << "last picture: " << report << ProgramOutput();
  std::cout << GetParam().name << ": " << report << "\n";
  if (GetParam().redAndOrange) {
    EXPECT_GE(report.RedOrOrangeShare(), 0.75) << report;
  } else {
    EXPECT_LE(report.RedOrOrangeShare(), 0.05) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(Textures, TextureTest,
                         ::testing::Values(TextureCase{"DefaultTintedCloud", {}, false},
                                           TextureCase{"Flame", {"--texture", "flame"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StarsCase {
  const char* name;
  std::vector<std::string> look;
  bool stars;
};
void PrintTo(const StarsCase& c, std::ostream* out) { *out << c.name; }

class StarsTest : public LookTest, public ::testing::WithParamInterface<StarsCase> {};

// The particles are coloured sprites that shrink to points when far away;
// at the lowest birth rate hardly one is born in a minute, which leaves the
// stars the only points on black.
TEST_P(StarsTest, IsolatedPointsAppearOnlyWithTheStars) {
  constexpr int kLeastStars = 20;
  Start(GetParam().look);
  for (int i = 0; i < kPicturesLookedAt; ++i) {
    const Image shot = PictureAfterFrames(kFramesBetweenPictures);
    ASSERT_TRUE(app_->Process().IsRunning()) << ProgramOutput();
    const int stars = CountStars(shot);
    std::cout << GetParam().name << ": picture " << i << " has " << stars << " isolated points\n";
    SavePng(shot, artifacts_ / ("picture" + std::to_string(i) + ".png"));
    if (GetParam().stars) {
      EXPECT_GE(stars, kLeastStars) << "picture " << i;
    } else {
      EXPECT_EQ(stars, 0) << "picture " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sky, StarsTest,
                         ::testing::Values(StarsCase{"Stars", {"--particles", "0.001"}, true},
                                           StarsCase{"NoStars", {"--no-stars", "--particles", "0.001"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
