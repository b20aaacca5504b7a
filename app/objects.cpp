// The four long-lived objects share this one translation unit so that C++
// constructs them in declaration order and destroys them in reverse order.
#include "overlay/text.h"
#include "scene/particles.h"
#include "scene/stars.h"
#include "sim/settings.h"

TextOverlay textOverlay;
SimSettings simSettings;
StarField starField;
ParticleSystem particleSystem;
