#include "app/win32_settings.h"

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/win32_settings_ids.h"
#include "state/printable_text.h"
#include "state/program_message.h"
#include "win32_program_files.h"

namespace {
constexpr wchar_t kSettingsKey[] = L"Software\\Gravimorph";

enum class Control { Slider, CheckBox, TextureList };

// How a slider's places map to the values it stands for.
enum class Scale {
  Factor,     // 0.001 to 1000, ten places to each tenfold
  Bands,      // 3 to 40, one place each
  FrameRate,  // automatic (nothing stored), a choice of rates, no limit (0)
};

// One saved value: its registry name, the command-line option it stands for
// (whose own checks decide whether a saved value is taken), the dialog's
// control for it and what that control shows by default. A check box's text
// is "1" or "0"; it gives `option` when it is `optionWhen`.
struct SavedSetting {
  const wchar_t* valueName;
  const char* option;
  int controlId;
  Control control;
  const char* defaultText;
  Scale scale = Scale::Factor;
  // Stored as REG_DWORD rather than as text.
  bool whole = false;
  const char* optionWhen = nullptr;
  // Nothing stored leaves the choice to the saver.
  bool emptyAllowed = false;
};

// The defaults are the program's own, as its settings reset gives them.
constexpr SavedSetting kSavedSettings[] = {
    {L"Texture", "--texture", IDC_SAVER_TEXTURE, Control::TextureList, "random"},
    {L"Size", "--size", IDC_SAVER_SIZE, Control::Slider, "1"},
    {L"Speed", "--speed", IDC_SAVER_SPEED, Control::Slider, "1"},
    {L"Particles", "--particles", IDC_SAVER_PARTICLES, Control::Slider, "1"},
    {L"StarSpeed", "--star-speed", IDC_SAVER_STAR_SPEED, Control::Slider, "1"},
    {L"Drift", "--drift", IDC_SAVER_DRIFT, Control::Slider, "1"},
    {L"Tessellation", "--tessellation", IDC_SAVER_TESSELLATION, Control::Slider, "30", Scale::Bands,
     true},
    {L"MaxFps", "--max-fps", IDC_SAVER_MAX_FPS, Control::Slider, "", Scale::FrameRate, true, nullptr,
     true},
    {L"Stars", "--no-stars", IDC_SAVER_STARS, Control::CheckBox, "1", Scale::Factor, true, "0"},
    {L"Trails", "--trails", IDC_SAVER_TRAILS, Control::CheckBox, "0", Scale::Factor, true, "1"},
    {L"FrameRateClock", "--fps", IDC_SAVER_FPS_CLOCK, Control::CheckBox, "0", Scale::Factor, true,
     "1"},
};

// The longest string read as a value's text: no option's value is longer,
// and a longer one, written by hand, is refused whole rather than cut.
constexpr size_t kLongestSavedText = 62;

// The factors' places: these steps in each tenfold from 0.001, then 1000.
constexpr double kFactorSteps[] = {1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8};
constexpr int kLowestFactorPower = -3;
constexpr int kFactorTenfolds = 6;
constexpr int kFactorPlaces = kFactorTenfolds * static_cast<int>(std::size(kFactorSteps)) + 1;
constexpr int kFewestBands = 3;
constexpr int kMostBands = 40;
// The frame rate limit's places: automatic, these rates, then no limit.
constexpr const char* kFrameRates[] = {"",   "1",   "2",   "5",   "10",  "15",  "20",  "24", "25",
                                       "30", "40",  "48",  "50",  "60",  "72",  "75",  "90", "100",
                                       "120", "144", "165", "200", "240", "300", "500", "1000", "0"};
// A slider's page (PgUp, PgDn): a tenfold of the factors, five of the others.
constexpr int kFactorPage = static_cast<int>(std::size(kFactorSteps));
constexpr int kOtherPage = 5;

// The texture list's entries in the order of the settings' texture numbers,
// with the names the option takes.
struct TextureEntry {
  const char* name;
  const wchar_t* label;
};
constexpr TextureEntry kTextures[] = {
    {"flame", L"Flame"}, {"cloud", L"Cloud"}, {"random", L"Random colour cloud"}};

std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (; *text; ++text) {
    // The options are spelt in ASCII; anything else is no value of theirs.
    narrow += *text < 0x80 ? static_cast<char>(*text) : '\x7f';
  }
  return narrow;
}

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Gives the command line what one saved value says, if the option's own
// checks take it; returns false, changing nothing, if they do not.
bool ApplySetting(CommandLine& commandLine, const SavedSetting& setting, const std::string& text) {
  std::vector<const char*> argv = {"gravimorph.scr", setting.option};
  if (setting.control == Control::CheckBox) {
    if (text != "0" && text != "1") return false;
    if (text != setting.optionWhen) return true;
  } else {
    argv.push_back(text.c_str());
  }
  CommandLine trial = commandLine;
  std::string error;
  if (!ParseCommandLine(static_cast<int>(argv.size()), argv.data(), trial, error)) return false;
  trial.glutArguments = commandLine.glutArguments;
  commandLine = trial;
  return true;
}

bool IsValidSetting(const SavedSetting& setting, const std::string& text) {
  if (text.empty() && setting.emptyAllowed) return true;
  CommandLine scratch;
  return ApplySetting(scratch, setting, text);
}

// A value as the registry holds it: its text when it can be one of an
// option's (a string of at most kLongestSavedText characters, or a
// four-byte number), else words for what it is, for the saver's report.
struct SavedValue {
  std::string text;
  bool readable = true;
};

std::string TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    case REG_NONE: return "REG_NONE";
  }
  return "type " + std::to_string(type);
}

SavedValue Unreadable(const std::string& what) { return {"(" + what + ")", false}; }

// The value `valueName`, or nothing when there is none.
std::optional<SavedValue> ReadSavedValue(HKEY key, const wchar_t* valueName) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (type == REG_DWORD && size != sizeof(DWORD)) {
    return Unreadable("REG_DWORD of " + std::to_string(size) + " bytes");
  }
  if (type != REG_DWORD && type != REG_SZ) return Unreadable(TypeName(type));
  std::vector<BYTE> data(size + sizeof(wchar_t));
  DWORD read = size;
  if (RegQueryValueExW(key, valueName, nullptr, &type, data.data(), &read) != ERROR_SUCCESS ||
      read > size) {
    return std::nullopt;  // changed while it was read: as good as absent
  }
  if (type == REG_DWORD) {
    DWORD number = 0;
    std::memcpy(&number, data.data(), sizeof(number));
    return SavedValue{std::to_string(number)};
  }
  const size_t length = wcsnlen(reinterpret_cast<const wchar_t*>(data.data()), read / sizeof(wchar_t));
  if (length > kLongestSavedText) return Unreadable("REG_SZ of " + std::to_string(length) + " characters");
  return SavedValue{Narrow(reinterpret_cast<const wchar_t*>(data.data()))};
}

// Every saved value, or nothing where none is saved or the key is not there.
std::vector<std::optional<SavedValue>> ReadSavedValues() {
  std::vector<std::optional<SavedValue>> values(std::size(kSavedSettings));
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return values;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = ReadSavedValue(key, kSavedSettings[i].valueName);
  }
  RegCloseKey(key);
  return values;
}

// What the dialog starts from: each saved value the option takes, else the
// default.
std::vector<std::string> SavedOrDefaultTexts() {
  const std::vector<std::optional<SavedValue>> saved = ReadSavedValues();
  std::vector<std::string> texts;
  for (size_t i = 0; i < saved.size(); ++i) {
    const bool taken =
        saved[i] && saved[i]->readable && IsValidSetting(kSavedSettings[i], saved[i]->text);
    texts.push_back(taken ? saved[i]->text : kSavedSettings[i].defaultText);
  }
  return texts;
}

bool StoreSetting(HKEY key, const SavedSetting& setting, const std::string& text) {
  if (text.empty()) {
    const LSTATUS status = RegDeleteValueW(key, setting.valueName);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }
  if (setting.whole) {
    const DWORD number = std::stoul(text);
    return RegSetValueExW(key, setting.valueName, 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&number), sizeof(number)) == ERROR_SUCCESS;
  }
  const std::wstring wide = Widen(text);
  return RegSetValueExW(key, setting.valueName, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(wide.c_str()),
                        static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool StoreSettings(const std::vector<std::string>& texts) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool stored = true;
  for (size_t i = 0; i < texts.size(); ++i) {
    stored = StoreSetting(key, kSavedSettings[i], texts[i]) && stored;
  }
  RegCloseKey(key);
  return stored;
}

int TextureIndex(const std::string& name) {
  for (int i = 0; i < static_cast<int>(std::size(kTextures)); ++i) {
    if (name == kTextures[i].name) return i;
  }
  return 0;
}

// --- The sliders' scales -------------------------------------------------

int PlaceCount(Scale scale) {
  switch (scale) {
    case Scale::Factor: return kFactorPlaces;
    case Scale::Bands: return kMostBands - kFewestBands + 1;
    case Scale::FrameRate: return static_cast<int>(std::size(kFrameRates));
  }
  return 1;
}

// A factor as the command line would take it typed: "0.0012", "1.5", "800".
std::string FactorText(double factor) {
  char text[32];
  snprintf(text, sizeof text, "%.6f", factor);
  std::string trimmed = text;
  trimmed.erase(trimmed.find_last_not_of('0') + 1);
  if (trimmed.back() == '.') trimmed.pop_back();
  return trimmed;
}

double FactorAt(int place) {
  const int steps = static_cast<int>(std::size(kFactorSteps));
  return kFactorSteps[place % steps] * std::pow(10.0, kLowestFactorPower + place / steps);
}

// The value a slider's place stands for, as it is stored.
std::string TextAt(Scale scale, int place) {
  switch (scale) {
    case Scale::Factor: return FactorText(FactorAt(place));
    case Scale::Bands: return std::to_string(kFewestBands + place);
    case Scale::FrameRate: return kFrameRates[place];
  }
  return "";
}

// The place nearest to a value (one saved by hand or by the command line
// may lie between two), on a tenfold scale for the factors and the rates.
int NearestPlace(Scale scale, const std::string& text) {
  if (scale == Scale::Bands) return std::atoi(text.c_str()) - kFewestBands;
  if (scale == Scale::FrameRate && (text.empty() || text == "0")) {
    return text.empty() ? 0 : PlaceCount(scale) - 1;
  }
  const double wanted = std::log(std::strtod(text.c_str(), nullptr));
  const int first = scale == Scale::FrameRate ? 1 : 0;
  const int last = PlaceCount(scale) - (scale == Scale::FrameRate ? 2 : 1);
  int nearest = first;
  for (int place = first; place <= last; ++place) {
    const double at = std::log(std::strtod(TextAt(scale, place).c_str(), nullptr));
    const double best = std::log(std::strtod(TextAt(scale, nearest).c_str(), nullptr));
    if (std::fabs(at - wanted) < std::fabs(best - wanted)) nearest = place;
  }
  return nearest;
}

// What the text beside a slider says of the value it stores.
std::wstring ShownValue(Scale scale, const std::string& text) {
  switch (scale) {
    case Scale::Factor: return Widen(text);
    case Scale::Bands: return Widen(text) + L" bands";
    case Scale::FrameRate:
      if (text.empty()) return L"Automatic";
      if (text == "0") return L"No limit";
      return Widen(text) + L" a second";
  }
  return L"";
}

// The values the sliders stand for now, one for each saved setting (empty
// for the other controls): a slider's place gives its value only once it is
// moved, so that a saved value between two places is kept as it is.
std::vector<std::string> sliderTexts(std::size(kSavedSettings));

const SavedSetting* SettingOfSlider(HWND slider, size_t& index) {
  const int id = GetDlgCtrlID(slider);
  for (index = 0; index < std::size(kSavedSettings); ++index) {
    const SavedSetting& setting = kSavedSettings[index];
    if (setting.control == Control::Slider && setting.controlId == id) return &setting;
  }
  return nullptr;
}

void ShowSliderValue(HWND dialog, size_t index, const std::string& text) {
  const SavedSetting& setting = kSavedSettings[index];
  sliderTexts[index] = text;
  SetDlgItemTextW(dialog, setting.controlId + IDC_SAVER_VALUE_OFFSET,
                  ShownValue(setting.scale, text).c_str());
}

void SetUpSlider(HWND dialog, const SavedSetting& setting) {
  HWND slider = GetDlgItem(dialog, setting.controlId);
  SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, PlaceCount(setting.scale) - 1));
  SendMessageW(slider, TBM_SETTICFREQ, setting.scale == Scale::Factor ? kFactorPage : kOtherPage, 0);
  SendMessageW(slider, TBM_SETLINESIZE, 0, 1);
  SendMessageW(slider, TBM_SETPAGESIZE, 0,
               setting.scale == Scale::Factor ? kFactorPage : kOtherPage);
}

void FollowSlider(HWND dialog, HWND slider) {
  size_t index = 0;
  const SavedSetting* setting = SettingOfSlider(slider, index);
  if (!setting) return;
  const int place = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
  // A click or key that leaves the thumb where it was changes nothing.
  if (place == NearestPlace(setting->scale, sliderTexts[index])) return;
  ShowSliderValue(dialog, index, TextAt(setting->scale, place));
}

// --- The dialog ------------------------------------------------------------

void ShowInControl(HWND dialog, size_t index, const std::string& text) {
  const SavedSetting& setting = kSavedSettings[index];
  switch (setting.control) {
    case Control::Slider:
      SendDlgItemMessageW(dialog, setting.controlId, TBM_SETPOS, TRUE,
                          NearestPlace(setting.scale, text));
      ShowSliderValue(dialog, index, text);
      break;
    case Control::CheckBox:
      CheckDlgButton(dialog, setting.controlId, text == "1" ? BST_CHECKED : BST_UNCHECKED);
      break;
    case Control::TextureList:
      SendDlgItemMessageW(dialog, setting.controlId, CB_SETCURSEL, TextureIndex(text), 0);
      break;
  }
}

std::string TextOfControl(HWND dialog, size_t index) {
  const SavedSetting& setting = kSavedSettings[index];
  switch (setting.control) {
    case Control::Slider:
      return sliderTexts[index];
    case Control::CheckBox:
      return IsDlgButtonChecked(dialog, setting.controlId) == BST_CHECKED ? "1" : "0";
    case Control::TextureList: {
      const LRESULT listed = SendDlgItemMessageW(dialog, setting.controlId, CB_GETCURSEL, 0, 0);
      const bool known = listed >= 0 && listed < static_cast<LRESULT>(std::size(kTextures));
      return known ? kTextures[listed].name : "random";
    }
  }
  return "";
}

void ShowTexts(HWND dialog, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size(); ++i) ShowInControl(dialog, i, texts[i]);
}

void SetUpControls(HWND dialog) {
  for (const TextureEntry& texture : kTextures) {
    SendDlgItemMessageW(dialog, IDC_SAVER_TEXTURE, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(texture.label));
  }
  for (const SavedSetting& setting : kSavedSettings) {
    if (setting.control == Control::Slider) SetUpSlider(dialog, setting);
  }
  SetDlgItemTextW(dialog, IDC_SAVER_VERSION, L"Version " GRAVIMORPH_VERSION_TEXT);
  // The program's icon in the title bar and in Alt+Tab.
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const auto& [which, metric] : {std::pair{ICON_SMALL, SM_CXSMICON}, std::pair{ICON_BIG, SM_CXICON}}) {
    const int side = GetSystemMetrics(metric);
    const HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, LR_SHARED);
    SendMessageW(dialog, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }
}

void StoreAndClose(HWND dialog) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < std::size(kSavedSettings); ++i) texts.push_back(TextOfControl(dialog, i));
  if (!StoreSettings(texts)) {
    MessageBoxW(dialog, L"The settings could not be saved in the registry.", L"Gravimorph",
                MB_OK | MB_ICONERROR);
    EndDialog(dialog, kFailureStatus);
    return;
  }
  EndDialog(dialog, 0);
}

std::vector<std::string> DefaultTexts() {
  std::vector<std::string> texts;
  for (const SavedSetting& setting : kSavedSettings) texts.push_back(setting.defaultText);
  return texts;
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetUpControls(dialog);
      ShowTexts(dialog, SavedOrDefaultTexts());
      return TRUE;
    case WM_HSCROLL:
      FollowSlider(dialog, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          StoreAndClose(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_SAVER_DEFAULTS:
          ShowTexts(dialog, DefaultTexts());
          return TRUE;
      }
      break;
  }
  return FALSE;
}
}  // namespace

// Says in the debugger's log (DebugView; Wine's +debugstr channel) which
// saved values the saver took, and which it refused for the default: those
// out of the option's bounds, and those of a type or size no option reads.
void ApplySavedSaverSettings(CommandLine& commandLine) {
  const std::vector<std::optional<SavedValue>> saved = ReadSavedValues();
  std::string taken;
  std::string refused;
  for (size_t i = 0; i < saved.size(); ++i) {
    if (!saved[i]) continue;
    const SavedSetting& setting = kSavedSettings[i];
    const std::string& text = saved[i]->text;
    if (!saved[i]->readable || !ApplySetting(commandLine, setting, text)) {
      refused.append(" ").append(Narrow(setting.valueName)).append("=").append(PrintableText(text));
    } else if (setting.control != Control::CheckBox) {
      taken.append(" ").append(setting.option).append(" ").append(text);
    } else if (text == setting.optionWhen) {
      taken.append(" ").append(setting.option);
    }
  }
  std::string log = ProgramMessage("saved settings taken:");
  log += taken.empty() ? " none" : taken;
  if (!refused.empty()) log += "; out of bounds, the default instead:" + refused;
  log += "\n";
  OutputDebugStringA(log.c_str());
}

// An owner that is gone (the Screen Saver Settings closed before the saver
// started) would make the dialog fail at once; it opens on its own instead.
int RunSaverSettingsDialog(HWND owner) {
  if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  const INT_PTR status = DialogBoxParamW(GetModuleHandleW(nullptr),
                                         MAKEINTRESOURCEW(IDD_SAVER_SETTINGS), owner,
                                         SettingsDialogProc, 0);
  return status < 0 ? kFailureStatus : static_cast<int>(status);
}
