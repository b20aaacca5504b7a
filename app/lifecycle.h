#pragma once
#include <cstdint>
#include <optional>

// The program's life: the start-up checks, Init, one frame, Shutdown.
bool PreInit();
// The two start-up checks every shell makes: each prints its message and
// ends the process with 0 when its step fails.
void PreInitOrExit();
void InitOrExit();

inline constexpr int kTextScaleAuto = 0;

// Chosen from the command line before Init.
struct StartChoices {
  // A start seed replaces the seed of Init's reset, so the whole start
  // (oscillators, stars) follows it; without one the start is the same on
  // every run.
  std::optional<uint32_t> seed;
  // The text factor, 1 to kTextScaleMax, or kTextScaleAuto: the largest with
  // which the help screen fits the window, followed as the window changes.
  int textScale = 1;
};
extern StartChoices startChoices;

bool Init();
// False, without finishing the frame, when the exit fade has run out: the
// run is over.
bool DrawFrame();
void Shutdown();

// With trails from the start, the first two frames clear, one for each
// buffer, so the trails start from black and not from what the new window's
// buffers held.
void ClearTheFirstFrames();

// Gives the font and the smoke sprite, once loaded, to the text writer and
// the particle pool that draw with them.
void HandTexturesToTheirUsers();

// The controls as the shell delivers input to them: a control's confirmation
// goes on the message line at once, in the same callback.
void KeyCallback(unsigned char key, int x, int y);
void SpecialKeyCallback(int key, int x, int y);

// Steps of DrawFrame, callable one by one.
void ApplyTextScale();
void MaybeReseedRandom();
void AdvanceFrameTime();
void CountFrameRate();
void ApplyQuitRequest();
// Lowers the fade level; true once the fade has run out and the program must end.
bool AdvanceExitFade();
void DrawTitleIfStarting();
