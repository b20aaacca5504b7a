// The screen saver's settings under Wine: what its dialog's sliders show
// (gravimorph.scr /c) is what goes into the registry and what the next /s
// starts from; Cancel stores nothing; values out of bounds, or of a type or
// size no option reads, written into the registry by hand, are named in the
// saver's report and taken as the defaults; an owner window that is gone
// leaves the dialog without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/win32_settings_ids.h"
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
  void OpenDialog(const std::string& argument = "/c") {
    dialog_ = wine_->Start({saver_, argument}, artifacts_ / "dialog.stderr");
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

  // Gives the control that the mnemonic names the focus and types the text
  // there (a letter picks a list's entry).
  void TypeInto(const std::string& mnemonic, const std::string& text) {
    server_->PressKey(mnemonic);
    if (!text.empty()) server_->Run({"xdotool", "type", "--delay", "30", text});
  }

  // Gives the slider that the mnemonic names the focus and presses the keys
  // there, as xdotool names them ("Home", "Right", "Next" for Page Down).
  void MoveSlider(const std::string& mnemonic, const std::vector<std::string>& keys) {
    server_->PressKey(mnemonic);
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "30"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    server_->Run(argv);
  }

  // The text of each of the dialog's controls by its number, as the dialog
  // shows it, read from inside Wine (its controls are no X windows).
  std::map<int, std::string> ShownTexts() {
    const CommandResult probe = wine_->Run(
        {(Win32BuildDir() / "dialog_probe.exe").string(), "controls", "Gravimorph Settings"},
        kWineTimeout);
    EXPECT_EQ(probe.exitCode, 0) << probe.err;
    std::map<int, std::string> texts;
    std::istringstream lines(probe.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      int id = 0;
      std::string className;
      if (!(words >> id >> className)) continue;
      std::string text;
      std::getline(words, text);
      while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
      if (!text.empty() && text.front() == ' ') text.erase(0, 1);
      texts[id] = text;
    }
    return texts;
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
    // A saver of the test's before has written its own first frame there.
    std::filesystem::remove(log);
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

// A slider, the mnemonic of its label, and its value's text beside it.
struct Slider {
  const char* name;  // the registry value it stores
  const char* mnemonic;
  int valueId;
};

constexpr Slider kSliders[] = {
    {"Size", "alt+z", IDC_SAVER_SIZE_VALUE},
    {"Speed", "alt+s", IDC_SAVER_SPEED_VALUE},
    {"Particles", "alt+p", IDC_SAVER_PARTICLES_VALUE},
    {"StarSpeed", "alt+e", IDC_SAVER_STAR_SPEED_VALUE},
    {"Drift", "alt+c", IDC_SAVER_DRIFT_VALUE},
    {"Tessellation", "alt+l", IDC_SAVER_TESSELLATION_VALUE},
    {"MaxFps", "alt+a", IDC_SAVER_MAX_FPS_VALUE},
};

// What the registry holds for a slider's shown value, as `reg query` prints
// it: a factor as its text, bands and rates as numbers, no limit as 0 and
// automatic as no value at all.
std::string StoredForShown(const std::string& shown) {
  if (shown == "Automatic") return "";
  if (shown == "No limit") return "REG_DWORD 0x0";
  const size_t space = shown.find(' ');
  if (space == std::string::npos) return "REG_SZ " + shown;
  std::ostringstream hex;
  hex << "REG_DWORD 0x" << std::hex << std::stoul(shown.substr(0, space));
  return hex.str();
}

TEST_F(SaverSettingsTest, WhatTheSlidersShowIsStoredAndTheNextSaverStartsFromIt) {
  OpenDialog();
  SaveDialogPicture("settings-dialog.png");
  TypeInto("alt+t", "c");  // the texture list: the first entry with C, Cloud
  // From the defaults: 1 for the factors, 30 bands, the automatic rate.
  const std::pair<const char*, std::vector<std::string>> moves[] = {
      {"alt+z", {"Right", "Right"}},                   // 1.2, 1.5
      {"alt+s", {"Left", "Left", "Left"}},             // 0.8, 0.6, 0.5
      {"alt+p", {"Right", "Right", "Right"}},          // 1.2, 1.5, 2
      {"alt+e", {"Next"}},                             // a page: tenfold
      {"alt+c", {"Prior"}},                            // a tenth
      {"alt+l", {"Home", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right",
                 "Right"}},                            // 3, then 9 bands more
      {"alt+a", {"Home", "Right", "Right", "Right", "Right", "Right", "Right", "Right"}},
  };
  for (const auto& [mnemonic, keys] : moves) MoveSlider(mnemonic, keys);
  // Two of the check boxes: the stars off, the frame-rate clock on.
  for (const char* mnemonic : {"alt+r", "alt+f"}) TypeInto(mnemonic, "");
  SaveDialogPicture("settings-dialog-typed.png");
  const std::map<int, std::string> shown = ShownTexts();
  const std::pair<int, const char*> wantedShown[] = {
      {IDC_SAVER_SIZE_VALUE, "1.5"},           {IDC_SAVER_SPEED_VALUE, "0.5"},
      {IDC_SAVER_PARTICLES_VALUE, "2"},        {IDC_SAVER_STAR_SPEED_VALUE, "10"},
      {IDC_SAVER_DRIFT_VALUE, "0.1"},          {IDC_SAVER_TESSELLATION_VALUE, "12 bands"},
      {IDC_SAVER_MAX_FPS_VALUE, "24 a second"},
  };
  for (const auto& [id, text] : wantedShown) {
    EXPECT_EQ(shown.count(id) ? shown.at(id) : "(none)", text) << "control " << id;
  }
  server_->PressKey("Return");
  ExpectDialogEndsWith(0);

  const std::string listing = wine_->RegQuery(kSettingsKey);
  const Stored expected[] = {
      {"Texture", "REG_SZ cloud"},
      {"Size", "REG_SZ 1.5"},
      {"Speed", "REG_SZ 0.5"},
      {"Particles", "REG_SZ 2"},
      {"StarSpeed", "REG_SZ 10"},
      {"Drift", "REG_SZ 0.1"},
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
                " --texture cloud --size 1.5 --speed 0.5 --particles 2 --star-speed 10"
                " --drift 0.1 --tessellation 12 --max-fps 24 --no-stars --fps");
}

// Each slider at its ends and a page or a step from its default: whatever
// it shows beside it is what OK stores, and the next saver takes.
struct SliderRound {
  const char* name;
  std::vector<std::vector<std::string>> keys;  // in the order of kSliders
  std::vector<std::string> shown;
  const char* taken;
};

TEST_F(SaverSettingsTest, EverySliderStoresWhatItShowsFromEndToEnd) {
  const SliderRound rounds[] = {
      {"the lowest",
       {{"Home"}, {"Home"}, {"Home"}, {"Home"}, {"Home"}, {"Home"}, {"Home"}},
       {"0.001", "0.001", "0.001", "0.001", "0.001", "3 bands", "Automatic"},
       " --size 0.001 --speed 0.001 --particles 0.001 --star-speed 0.001 --drift 0.001"
       " --tessellation 3"},
      {"the highest and between",
       {{"End"}, {"Prior", "Prior"}, {"Next", "Left"}, {"Left"}, {"Right"}, {"End"}, {"End"}},
       {"1000", "0.01", "8", "0.8", "1.2", "40 bands", "No limit"},
       " --size 1000 --speed 0.01 --particles 8 --star-speed 0.8 --drift 1.2 --tessellation 40"
       " --max-fps 0"},
  };
  for (const SliderRound& round : rounds) {
    SCOPED_TRACE(round.name);
    OpenDialog();
    // Back to the defaults first, so that each round starts from the same places.
    TypeInto("alt+d", "");
    for (size_t i = 0; i < std::size(kSliders); ++i) MoveSlider(kSliders[i].mnemonic, round.keys[i]);
    const std::map<int, std::string> shown = ShownTexts();
    server_->PressKey("Return");
    ExpectDialogEndsWith(0);
    const std::string listing = wine_->RegQuery(kSettingsKey);
    for (size_t i = 0; i < std::size(kSliders); ++i) {
      const Slider& slider = kSliders[i];
      const std::string text = shown.count(slider.valueId) ? shown.at(slider.valueId) : "(none)";
      EXPECT_EQ(text, round.shown[i]) << slider.name;
      EXPECT_EQ(RegValue(listing, slider.name), StoredForShown(text))
          << slider.name << " shows " << text << "; the registry:\n" << listing;
    }
    EXPECT_EQ(SaverTakes(), std::string(kTakenPrefix) + " --texture random" + round.taken);
  }
}

TEST_F(SaverSettingsTest, CancelStoresNothing) {
  wine_->RegAdd(kSettingsKey, "Size", "REG_SZ", "3");
  wine_->RegAdd(kSettingsKey, "Tessellation", "REG_DWORD", "20");
  const std::string before = wine_->RegQuery(kSettingsKey);
  ASSERT_FALSE(before.empty());

  OpenDialog();
  MoveSlider("alt+z", {"Home"});
  MoveSlider("alt+l", {"End"});
  TypeInto("alt+i", "");
  EXPECT_EQ(ShownTexts()[IDC_SAVER_SIZE_VALUE], "0.001");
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
      {"StarSpeed", "REG_SZ", "1.7", "REG_SZ 1.7"},  // between two of the slider's places
      {"Drift", "REG_SZ", "-1", "REG_SZ 1"},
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
                              " --speed 0.001 --star-speed 1.7 --max-fps 1000 --trails; out of"
                              " bounds, the default instead: Texture=purple Size=5000 Particles=0"
                              " Drift=-1 Tessellation=41 Stars=7 FrameRateClock=2");

  // What the dialog shows is what OK stores.
  OpenDialog();
  server_->PressKey("Return");
  ExpectDialogEndsWith(0);
  const std::string listing = wine_->RegQuery(kSettingsKey);
  for (const SavedByHand& value : saved) {
    EXPECT_EQ(RegValue(listing, value.name), value.afterOk) << value.name << " in\n" << listing;
  }
}

// A value as a .reg file writes it, which can give any type any bytes.
struct WrittenByHand {
  const char* name;
  std::string data;  // after "name"=
  // The saver's report: its part for this value, and whether it was taken.
  std::string reported;
  bool taken;
  // What OK stores after the dialog has shown it, as `reg query` prints it.
  std::string afterOk;
};

TEST_F(SaverSettingsTest, ValuesOfAWrongTypeOrSizeAreNamedAndTakenAsTheDefaults) {
  const std::string sixtyTwo = std::string("0.") + std::string(60, '5');
  const std::string sixtyThree = std::string("1.") + std::string(61, '0');
  // In two rounds, since Wine's debug channel cuts a line at about 300 characters.
  const std::vector<WrittenByHand> rounds[] = {
      {
          // A number where a name is wanted.
          {"Texture", "dword:00000001", "Texture=1", false, "REG_SZ random"},
          {"Size", "\"" + sixtyThree + "\"", "Size=(REG_SZ of 63 characters)", false, "REG_SZ 1"},
          // The longest string taken.
          {"Speed", "\"" + sixtyTwo + "\"", "--speed " + sixtyTwo, true, "REG_SZ " + sixtyTwo},
          {"Particles", "hex:02,00,00,00", "Particles=(REG_BINARY)", false, "REG_SZ 1"},
          {"StarSpeed", "hex(b):02,00,00,00,00,00,00,00", "StarSpeed=(REG_QWORD)", false,
           "REG_SZ 1"},
      },
      {
          {"Drift", "hex(7):32,00,00,00,00,00", "Drift=(REG_MULTI_SZ)", false, "REG_SZ 1"},
          {"Tessellation", "hex(4):0c,00", "Tessellation=(REG_DWORD of 2 bytes)", false,
           "REG_DWORD 0x1e"},
          // Automatic: no value at all.
          {"MaxFps", "hex(4):18,00,00,00,00,00,00,00", "MaxFps=(REG_DWORD of 8 bytes)", false, ""},
          // A string where a number is wanted.
          {"Stars", "\"no\"", "Stars=no", false, "REG_DWORD 0x1"},
          {"Trails", "hex(2):31,00,00,00", "Trails=(REG_EXPAND_SZ)", false, "REG_DWORD 0x0"},
          {"FrameRateClock", "dword:00000001", "--fps", true, "REG_DWORD 0x1"},
      },
  };
  // The prefix, and its drive C: for the file, made first.
  ASSERT_EQ(wine_->Boot(kWineTimeout).exitCode, 0);
  for (const std::vector<WrittenByHand>& written : rounds) {
    SCOPED_TRACE(written.front().name);
    wine_->Run({"reg", "delete", kSettingsKey, "/f"}, kWineTimeout);
    std::string file = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER" +
                       kSettingsKey.substr(4) + "]\r\n";
    for (const WrittenByHand& value : written) {
      file.append("\"").append(value.name).append("\"=").append(value.data).append("\r\n");
    }
    {
      std::ofstream(wine_->DriveC() / "values.reg", std::ios::binary) << file;
    }
    const CommandResult imported = wine_->Run({"reg", "import", "C:\\values.reg"}, kWineTimeout);
    ASSERT_EQ(imported.exitCode, 0) << imported.out << imported.err;

    std::string taken;
    std::string refused;
    for (const WrittenByHand& value : written) (value.taken ? taken : refused) += " " + value.reported;
    EXPECT_EQ(SaverTakes(), std::string(kTakenPrefix) + (taken.empty() ? " none" : taken) +
                                "; out of bounds, the default instead:" + refused);

    // The dialog shows the defaults for them, and OK stores those.
    OpenDialog();
    server_->PressKey("Return");
    ExpectDialogEndsWith(0);
    const std::string listing = wine_->RegQuery(kSettingsKey);
    for (const WrittenByHand& value : written) {
      EXPECT_EQ(RegValue(listing, value.name), value.afterOk) << value.name << " in\n" << listing;
    }
  }
}

TEST_F(SaverSettingsTest, DefaultsPutsTheProgramsOwnValuesInTheBoxes) {
  const SavedByHand saved[] = {
      {"Texture", "REG_SZ", "flame", "REG_SZ random"},
      {"Size", "REG_SZ", "2", "REG_SZ 1"},
      {"StarSpeed", "REG_SZ", "0.5", "REG_SZ 1"},
      {"Drift", "REG_SZ", "8", "REG_SZ 1"},
      {"Tessellation", "REG_DWORD", "12", "REG_DWORD 0x1e"},
      {"MaxFps", "REG_DWORD", "24", ""},  // automatic: the saver's own cap, so no value at all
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

// Screen Saver Settings starts the saver with /c:HWND of its own window,
// which may be closed by the time the saver starts.
TEST_F(SaverSettingsTest, AnOwnerWindowThatIsGoneLeavesTheDialogWithoutOne) {
  const CommandResult gone =
      wine_->Run({(Win32BuildDir() / "dialog_probe.exe").string(), "gone-window"}, kWineTimeout);
  ASSERT_EQ(gone.exitCode, 0) << gone.out << gone.err;
  const std::string handle = gone.out.substr(0, gone.out.find_first_of("\r\n"));
  ASSERT_FALSE(handle.empty());
  OpenDialog("/c:" + handle);
  server_->PressKey("Escape");
  ExpectDialogEndsWith(0);
}

}  // namespace
}  // namespace e2e
