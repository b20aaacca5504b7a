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

// The one settings record, defined with the other long-lived objects in app/.
extern SimSettings simSettings;

extern int paused;

void ResetSettings();
