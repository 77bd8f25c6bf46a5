#pragma once
// Checks shared by both contexts once they are current.
#include <string>

namespace platform::gpu {

// True when the current context is desktop OpenGL of at least the given version with the core
// profile; otherwise false with a reason in *error.
bool checkCurrentContext(int majorVersion, int minorVersion, std::string* error);

}  // namespace platform::gpu
