// The screen saver's settings under Wine: what is typed into its dialog
// (gravimorph.scr /c) is in the registry and is what the next /s starts
// from; Cancel, and OK on a value out of bounds, store nothing; values out
// of bounds written into the registry by hand are taken as the defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/openbox.h"
#include "tests/wine/wine_prefix.h"

namespace e2e {
namespace {

const std::string kSettingsKey = "HKCU\\Software\\Gravimorph";
constexpr char kTakenPrefix[] = "gravimorph: saved settings taken:";
// Wine makes a prefix and starts its services on the first program, which
// can take a minute on a busy machine.
constexpr Seconds kWineTimeout{180};

// What the saver's debug line says it took from the registry, up to the end
// of the line as Wine's +debugstr channel quotes it ("...\n").
std::string TakenLine(const std::string& debugOutput) {
  const size_t start = debugOutput.find(kTakenPrefix);
  if (start == std::string::npos) return "";
  const size_t end = debugOutput.find("\\n\"", start);
  return debugOutput.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Image Crop(const Image& image, int left, int top, int width, int height) {
  left = std::clamp(left, 0, image.width);
  top = std::clamp(top, 0, image.height);
  width = std::min(width, image.width - left);
  height = std::min(height, image.height - top);
  Image part{width, height, {}};
  for (int y = top; y < top + height; ++y) {
    const auto row = image.rgb.begin() + (static_cast<size_t>(y) * image.width + left) * 3;
    part.rgb.insert(part.rgb.end(), row, row + static_cast<size_t>(width) * 3);
  }
  return part;
}

class SaverSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    artifacts_ = ArtifactDirForCurrentTest();
    server_ = std::make_unique<XServer>(1024, 768, artifacts_);
    // A desktop's window manager: it frames the dialog and gives it the focus.
    openbox_ = std::make_unique<Openbox>(*server_, artifacts_);
    wine_ = std::make_unique<WinePrefix>(*server_, artifacts_ / "prefix");
    saver_ = (Win32BuildDir() / "gravimorph.scr").string();
  }

  void TearDown() override {
    if (HasFailure()) SavePng(server_->Screenshot(), artifacts_ / "failure.png");
    dialog_.reset();
    wine_.reset();
    openbox_.reset();
    server_.reset();
  }

  // Opens the dialog as Screen Saver Settings' button does, and waits for it
  // to be shown with the keyboard's focus.
  void OpenDialog() {
    dialog_ = wine_->Start({saver_, "/c"}, artifacts_ / "dialog.stderr");
    ASSERT_TRUE(WaitUntil(
        [&] {
          dialogWindow_ = FirstOf(server_->FindVisibleWindows("^Gravimorph Settings$"));
          return !dialogWindow_.empty() || !dialog_->IsRunning();
        },
        kWineTimeout))
        << "the settings dialog did not appear";
    ASSERT_FALSE(dialogWindow_.empty()) << "gravimorph.scr /c ended before its dialog appeared: "
                                        << ReadWholeFile(artifacts_ / "dialog.stderr");
    const Geometry at = server_->WindowGeometry(dialogWindow_);
    server_->MoveMouse(at.x + at.width / 2, at.y + at.height / 2);
    server_->FocusWindow(dialogWindow_);
  }

  // Puts the caret in the box that the mnemonic names (which selects its
  // text, so typing replaces it) and types the text there.
  void TypeInto(const std::string& mnemonic, const std::string& text) {
    server_->PressKey(mnemonic);
    if (!text.empty()) server_->Run({"xdotool", "type", "--delay", "30", text});
  }

  void SaveDialogPicture(const std::string& name) {
    const Geometry at = server_->WindowGeometry(dialogWindow_);
    // The window manager's frame and title around the dialog.
    SavePng(Crop(server_->Screenshot(), at.x - 8, at.y - 32, at.width + 16, at.height + 40),
            artifacts_ / name);
  }

  void ExpectDialogEndsWith(int status) {
    const std::optional<int> code = dialog_->WaitForExit(kWineTimeout);
    ASSERT_TRUE(code.has_value()) << "the dialog did not close";
    EXPECT_EQ(*code, status);
  }

  // Starts the saver as Windows does after the idle time and returns what it
  // says it took from the registry; once its frames reach the screen, saves
  // a screenshot as `picture` when one is named, and ends it with a key.
  std::string SaverTakes(const std::string& picture = "") {
    const std::filesystem::path debug = artifacts_ / "saver.stderr";
    const std::filesystem::path log = artifacts_ / "saver.log";
    auto saver = wine_->Start({saver_, "/s"}, debug, "-all,+debugstr",
                              {"GRAVIMORPH_TEST_LOG=" + log.string()});
    std::string line;
    EXPECT_TRUE(WaitUntil(
        [&] {
          line = TakenLine(ReadWholeFile(debug));
          return !line.empty() || !saver->IsRunning();
        },
        kWineTimeout))
        << "gravimorph.scr /s did not say what it took; its output: " << ReadWholeFile(debug);
    EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(log).find("first frame") != std::string::npos; },
                          kWineTimeout))
        << "the saver showed no frame; its log: " << ReadWholeFile(log);
    if (!picture.empty()) {
      // Some seconds of frames, so that the frame-rate clock shows the cap.
      EXPECT_TRUE(server_->WaitForScreenChanges(60, kWineTimeout));
      SavePng(server_->Screenshot(), artifacts_ / picture);
    }
    server_->PressKey("space");
    EXPECT_EQ(saver->WaitForExit(kWineTimeout), std::optional<int>(0))
        << "the saver did not end on a key; its log: " << ReadWholeFile(log);
    return line;
  }

  static std::string FirstOf(const std::vector<std::string>& ids) {
    return ids.empty() ? "" : ids.front();
  }

  std::filesystem::path artifacts_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<Openbox> openbox_;
  std::unique_ptr<WinePrefix> wine_;
  std::string saver_;
  std::unique_ptr<ChildProcess> dialog_;
  std::string dialogWindow_;
};

struct Stored {
  const char* name;
  const char* shown;  // as `reg query` prints type and data
};

TEST_F(SaverSettingsTest, WhatIsTypedIsStoredAndTheNextSaverStartsFromIt) {
  OpenDialog();
  SaveDialogPicture("settings-dialog.png");
  TypeInto("alt+t", "c");  // the texture list: the first entry with C, Cloud
  const std::pair<const char*, const char*> typed[] = {
      {"alt+z", "1.5"}, {"alt+s", "0.5"}, {"alt+p", "2"}, {"alt+l", "12"}, {"alt+a", "24"}};
  for (const auto& [mnemonic, text] : typed) TypeInto(mnemonic, text);
  // Two of the check boxes: the stars off, the frame-rate clock on.
  for (const char* mnemonic : {"alt+r", "alt+f"}) TypeInto(mnemonic, "");
  SaveDialogPicture("settings-dialog-typed.png");
  server_->PressKey("Return");
  ExpectDialogEndsWith(0);

  const std::string listing = wine_->RegQuery(kSettingsKey);
  const Stored expected[] = {
      {"Texture", "REG_SZ cloud"},
      {"Size", "REG_SZ 1.5"},
      {"Speed", "REG_SZ 0.5"},
      {"Particles", "REG_SZ 2"},
      {"Tessellation", "REG_DWORD 0xc"},
      {"MaxFps", "REG_DWORD 0x18"},
      {"Stars", "REG_DWORD 0x0"},
      {"Trails", "REG_DWORD 0x0"},
      {"FrameRateClock", "REG_DWORD 0x1"},
  };
  for (const Stored& value : expected) {
    EXPECT_EQ(RegValue(listing, value.name), value.shown) << value.name << " in\n" << listing;
  }

  EXPECT_EQ(SaverTakes("saver-with-settings.png"),
            std::string(kTakenPrefix) +
                " --texture cloud --size 1.5 --speed 0.5 --particles 2 --tessellation 12"
                " --max-fps 24 --no-stars --fps");
}

TEST_F(SaverSettingsTest, CancelAndARefusedValueStoreNothing) {
  wine_->RegAdd(kSettingsKey, "Size", "REG_SZ", "3");
  wine_->RegAdd(kSettingsKey, "Tessellation", "REG_DWORD", "20");
  const std::string before = wine_->RegQuery(kSettingsKey);
  ASSERT_FALSE(before.empty());

  OpenDialog();
  // Below the size's bound: OK says what is wanted and keeps the dialog open.
  TypeInto("alt+z", "0");
  TypeInto("alt+l", "8");
  server_->PressKey("Return");
  std::string box;
  ASSERT_TRUE(WaitUntil(
      [&] {
        box = FirstOf(server_->FindVisibleWindows("^Gravimorph$"));
        return !box.empty();
      },
      kWineTimeout))
      << "OK with a size of 0 showed no message";
  EXPECT_TRUE(dialog_->IsRunning());
  EXPECT_EQ(wine_->RegQuery(kSettingsKey), before);

  server_->PressKey("Return");
  ASSERT_TRUE(
      WaitUntil([&] { return server_->FindVisibleWindows("^Gravimorph$").empty(); }, kWineTimeout));
  TypeInto("alt+i", "");
  server_->PressKey("Escape");
  ExpectDialogEndsWith(0);
  EXPECT_EQ(wine_->RegQuery(kSettingsKey), before);
}

struct SavedByHand {
  const char* name;
  const char* type;
  const char* data;
  // What OK stores after the dialog has shown it: the value itself when the
  // option takes it, else the default.
  const char* afterOk;
};

TEST_F(SaverSettingsTest, ValuesOutOfBoundsAreTakenAsTheDefaults) {
  const SavedByHand saved[] = {
      {"Texture", "REG_SZ", "purple", "REG_SZ random"},
      {"Size", "REG_SZ", "5000", "REG_SZ 1"},
      {"Speed", "REG_SZ", "0.001", "REG_SZ 0.001"},  // the lowest in bounds
      {"Particles", "REG_DWORD", "0", "REG_SZ 1"},
      {"Tessellation", "REG_DWORD", "41", "REG_DWORD 0x1e"},
      {"MaxFps", "REG_DWORD", "1000", "REG_DWORD 0x3e8"},  // the highest in bounds
      {"Stars", "REG_DWORD", "7", "REG_DWORD 0x1"},
      {"Trails", "REG_SZ", "1", "REG_DWORD 0x1"},  // a flag saved as text
      {"FrameRateClock", "REG_DWORD", "2", "REG_DWORD 0x0"},
  };
  for (const SavedByHand& value : saved) {
    wine_->RegAdd(kSettingsKey, value.name, value.type, value.data);
  }

  EXPECT_EQ(SaverTakes(), std::string(kTakenPrefix) +
                              " --speed 0.001 --max-fps 1000 --trails; out of bounds, the default"
                              " instead: Texture=purple Size=5000 Particles=0 Tessellation=41"
                              " Stars=7 FrameRateClock=2");

  // What the dialog shows is what OK stores.
  OpenDialog();
  server_->PressKey("Return");
  ExpectDialogEndsWith(0);
  const std::string listing = wine_->RegQuery(kSettingsKey);
  for (const SavedByHand& value : saved) {
    EXPECT_EQ(RegValue(listing, value.name), value.afterOk) << value.name << " in\n" << listing;
  }
}

TEST_F(SaverSettingsTest, DefaultsPutsTheProgramsOwnValuesInTheBoxes) {
  const SavedByHand saved[] = {
      {"Texture", "REG_SZ", "flame", "REG_SZ random"},
      {"Size", "REG_SZ", "2", "REG_SZ 1"},
      {"Tessellation", "REG_DWORD", "12", "REG_DWORD 0x1e"},
      {"MaxFps", "REG_DWORD", "24", ""},  // blank: the saver's own cap, so no value at all
      {"Stars", "REG_DWORD", "0", "REG_DWORD 0x1"},
      {"FrameRateClock", "REG_DWORD", "1", "REG_DWORD 0x0"},
  };
  for (const SavedByHand& value : saved) {
    wine_->RegAdd(kSettingsKey, value.name, value.type, value.data);
  }
  OpenDialog();
  TypeInto("alt+d", "");
  server_->PressKey("Return");
  ExpectDialogEndsWith(0);
  const std::string listing = wine_->RegQuery(kSettingsKey);
  for (const SavedByHand& value : saved) {
    EXPECT_EQ(RegValue(listing, value.name), value.afterOk) << value.name << " in\n" << listing;
  }
}

}  // namespace
}  // namespace e2e
