#pragma once
#include "overlay/text.h"
#include "scene/particles.h"
#include "scene/stars.h"
#include "sim/settings.h"

// The four long-lived objects, constructed in this order before main and
// destroyed in reverse order at exit.
extern TextOverlay textOverlay;
extern SimSettings simSettings;
extern StarField starField;
extern ParticleSystem particleSystem;
