#pragma once

#include <gtest/gtest.h>

#include "sim/settings.h"

// Every one of the seventeen fields holds the value a reset gives it.
inline void ExpectDefaultSettings(const SimSettings& s) {
  EXPECT_EQ(s.fieldOfView, 110);
  EXPECT_EQ(s.letterbox, 0);
  EXPECT_EQ(s.tessellation, 30);
  EXPECT_EQ(s.universeOn, 1);
  EXPECT_EQ(s.clearEachFrame, 1);
  EXPECT_EQ(s.spotlightsOn, 0);
  EXPECT_EQ(s.texturesOn, 1);
  EXPECT_EQ(s.polygonMode, 0);
  EXPECT_EQ(s.textureOption, 2);
  EXPECT_EQ(s.fpsClockOn, 0);
  EXPECT_EQ(s.universeRotateSpeed, 1.0f);
  EXPECT_EQ(s.universeMoveSpeed, 1.0f);
  EXPECT_EQ(s.cameraZ, 0.0f);
  EXPECT_EQ(s.objectSize, 1.0f);
  EXPECT_EQ(s.mainSpeed, 1.0f);
  EXPECT_EQ(s.arrowY, 1.0f);
  EXPECT_EQ(s.lightRotateSpeed, 1.0f);
}

// Every one of the seventeen fields away from its default, so that a reset
// has each of them to put back.
inline void ScrambleSettings(SimSettings& s) {
  s.fieldOfView = 12;
  s.letterbox = 5;
  s.tessellation = 4;
  s.universeOn = 0;
  s.clearEachFrame = 0;
  s.spotlightsOn = 1;
  s.texturesOn = 0;
  s.polygonMode = 2;
  s.textureOption = 0;
  s.fpsClockOn = 1;
  s.universeRotateSpeed = 3.5f;
  s.universeMoveSpeed = 0.25f;
  s.cameraZ = -1.7f;
  s.objectSize = 2.5f;
  s.mainSpeed = 0.125f;
  s.arrowY = 7.0f;
  s.lightRotateSpeed = 9.0f;
}
