// On POSIX systems the images are files beside the program or in its data
// folder, never inside it.
#include "resources/built_in_images.h"

BuiltInImage FindBuiltInImage(const char*) { return {}; }
