#include "app/win32_settings.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/win32_settings_ids.h"
#include "state/printable_text.h"

namespace {
constexpr wchar_t kSettingsKey[] = L"Software\\Gravimorph";
constexpr int kDialogFailedStatus = 1;

enum class Control { Edit, CheckBox, TextureList };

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
  // Said when the dialog's box holds a value the option refuses.
  const wchar_t* wanted;
  // Stored as REG_DWORD rather than as the text typed.
  bool whole = false;
  const char* optionWhen = nullptr;
  // An empty box leaves the choice to the saver: nothing is stored.
  bool emptyAllowed = false;
};

// The defaults are the program's own, as its settings reset gives them.
constexpr SavedSetting kSavedSettings[] = {
    {L"Texture", "--texture", IDC_SAVER_TEXTURE, Control::TextureList, "random", L""},
    {L"Size", "--size", IDC_SAVER_SIZE, Control::Edit, "1",
     L"The size must be a number from 0.001 to 1000."},
    {L"Speed", "--speed", IDC_SAVER_SPEED, Control::Edit, "1",
     L"The speed must be a number from 0.001 to 1000."},
    {L"Particles", "--particles", IDC_SAVER_PARTICLES, Control::Edit, "1",
     L"The particles' birth rate must be a number from 0.001 to 1000."},
    {L"Tessellation", "--tessellation", IDC_SAVER_TESSELLATION, Control::Edit, "30",
     L"The tessellation must be a whole number from 3 to 40.", true},
    {L"MaxFps", "--max-fps", IDC_SAVER_MAX_FPS, Control::Edit, "",
     L"The frame rate limit must be a whole number from 0 (none) to 1000, or blank.", true, nullptr,
     true},
    {L"Stars", "--no-stars", IDC_SAVER_STARS, Control::CheckBox, "1", L"", true, "0"},
    {L"Trails", "--trails", IDC_SAVER_TRAILS, Control::CheckBox, "0", L"", true, "1"},
    {L"FrameRateClock", "--fps", IDC_SAVER_FPS_CLOCK, Control::CheckBox, "0", L"", true, "1"},
};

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

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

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

// A saved value as text, whether saved as a string or as a number; false
// when there is none or it cannot be text of an option.
bool ReadSavedText(HKEY key, const wchar_t* valueName, std::string& text) {
  wchar_t buffer[64] = {};
  DWORD type = 0;
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number = 0;
    std::memcpy(&number, buffer, sizeof(number));
    text = std::to_string(number);
    return true;
  }
  if (type != REG_SZ) return false;
  text = Narrow(buffer);
  return true;
}

// Every saved value as text, or nothing where none is saved or the key is
// not there.
std::vector<std::optional<std::string>> ReadSavedTexts() {
  std::vector<std::optional<std::string>> texts(std::size(kSavedSettings));
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return texts;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string text;
    if (ReadSavedText(key, kSavedSettings[i].valueName, text)) texts[i] = text;
  }
  RegCloseKey(key);
  return texts;
}

// What the dialog starts from: each saved value the option takes, else the
// default.
std::vector<std::string> SavedOrDefaultTexts() {
  const std::vector<std::optional<std::string>> saved = ReadSavedTexts();
  std::vector<std::string> texts;
  for (size_t i = 0; i < saved.size(); ++i) {
    const bool taken = saved[i] && IsValidSetting(kSavedSettings[i], *saved[i]);
    texts.push_back(taken ? *saved[i] : kSavedSettings[i].defaultText);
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

void ShowInControl(HWND dialog, const SavedSetting& setting, const std::string& text) {
  switch (setting.control) {
    case Control::Edit:
      SetDlgItemTextW(dialog, setting.controlId, Widen(text).c_str());
      break;
    case Control::CheckBox:
      CheckDlgButton(dialog, setting.controlId, text == "1" ? BST_CHECKED : BST_UNCHECKED);
      break;
    case Control::TextureList:
      SendDlgItemMessageW(dialog, setting.controlId, CB_SETCURSEL, TextureIndex(text), 0);
      break;
  }
}

std::string TextOfControl(HWND dialog, const SavedSetting& setting) {
  switch (setting.control) {
    case Control::Edit: {
      wchar_t buffer[64] = {};
      GetDlgItemTextW(dialog, setting.controlId, buffer, static_cast<int>(std::size(buffer)));
      return Trimmed(Narrow(buffer));
    }
    case Control::CheckBox:
      return IsDlgButtonChecked(dialog, setting.controlId) == BST_CHECKED ? "1" : "0";
    case Control::TextureList: {
      const LRESULT index = SendDlgItemMessageW(dialog, setting.controlId, CB_GETCURSEL, 0, 0);
      const bool listed = index >= 0 && index < static_cast<LRESULT>(std::size(kTextures));
      return listed ? kTextures[index].name : "random";
    }
  }
  return "";
}

void ShowTexts(HWND dialog, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size(); ++i) ShowInControl(dialog, kSavedSettings[i], texts[i]);
}

void FillTextureList(HWND dialog) {
  for (const TextureEntry& texture : kTextures) {
    SendDlgItemMessageW(dialog, IDC_SAVER_TEXTURE, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(texture.label));
  }
}

// Reads the boxes; on a value the options refuse says what is wanted, puts
// the caret in its box and returns false.
bool ReadValidTexts(HWND dialog, std::vector<std::string>& texts) {
  texts.clear();
  for (const SavedSetting& setting : kSavedSettings) {
    const std::string text = TextOfControl(dialog, setting);
    if (!IsValidSetting(setting, text)) {
      MessageBoxW(dialog, setting.wanted, L"Gravimorph", MB_OK | MB_ICONEXCLAMATION);
      HWND box = GetDlgItem(dialog, setting.controlId);
      SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
      SendMessageW(box, EM_SETSEL, 0, -1);
      return false;
    }
    texts.push_back(text);
  }
  return true;
}

void StoreAndClose(HWND dialog) {
  std::vector<std::string> texts;
  if (!ReadValidTexts(dialog, texts)) return;
  if (!StoreSettings(texts)) {
    MessageBoxW(dialog, L"The settings could not be saved in the registry.", L"Gravimorph",
                MB_OK | MB_ICONERROR);
    EndDialog(dialog, kDialogFailedStatus);
    return;
  }
  EndDialog(dialog, 0);
}

std::vector<std::string> DefaultTexts() {
  std::vector<std::string> texts;
  for (const SavedSetting& setting : kSavedSettings) texts.push_back(setting.defaultText);
  return texts;
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      FillTextureList(dialog);
      ShowTexts(dialog, SavedOrDefaultTexts());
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
// saved values the saver took, and which it refused for the default.
void ApplySavedSaverSettings(CommandLine& commandLine) {
  const std::vector<std::optional<std::string>> saved = ReadSavedTexts();
  std::string taken;
  std::string refused;
  for (size_t i = 0; i < saved.size(); ++i) {
    if (!saved[i]) continue;
    const SavedSetting& setting = kSavedSettings[i];
    if (!ApplySetting(commandLine, setting, *saved[i])) {
      refused.append(" ")
          .append(Narrow(setting.valueName))
          .append("=")
          .append(PrintableText(*saved[i]));
    } else if (setting.control != Control::CheckBox) {
      taken.append(" ").append(setting.option).append(" ").append(*saved[i]);
    } else if (*saved[i] == setting.optionWhen) {
      taken.append(" ").append(setting.option);
    }
  }
  std::string log = "gravimorph: saved settings taken:";
  log += taken.empty() ? " none" : taken;
  if (!refused.empty()) log += "; out of bounds, the default instead:" + refused;
  log += "\n";
  OutputDebugStringA(log.c_str());
}

int RunSaverSettingsDialog(HWND parent) {
  const INT_PTR status =
      DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SAVER_SETTINGS), parent,
                      SettingsDialogProc, 0);
  return status < 0 ? kDialogFailedStatus : static_cast<int>(status);
}
