#pragma once

// Every user-adjustable parameter. The fields hold zero until ResetSettings
// gives them their defaults.
class SimSettings {
 public:
  SimSettings() {}
  virtual ~SimSettings();

  int fieldOfView;
  int letterbox;
  int tessellation;
  int universeOn;
  int clearEachFrame;
  int spotlightsOn;
  int texturesOn;
  int polygonMode;
  int textureOption;
  int fpsClockOn;
  float universeRotateSpeed;
  float universeMoveSpeed;
  float cameraZ;
  float objectSize;
  float mainSpeed;
  float arrowY;
  float lightRotateSpeed;
};

extern int paused;

void ResetSettings();
