// The four long-lived objects share this one translation unit so that C++
// constructs them in declaration order and destroys them in reverse order.
#include "app/objects.h"

TextOverlay textOverlay;
SimSettings simSettings;
StarField starField;
ParticleSystem particleSystem;
