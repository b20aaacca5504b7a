// The real openbox as the window manager of a test's X server: a reparenting
// one, which puts every managed window in a frame of its own on the root.
#pragma once

#include <filesystem>
#include <memory>

#include "tests/support/harness.h"

namespace e2e {

// The real openbox, in a home of its own, managing the screen until it goes;
// its output goes to openbox.log in the log folder.
class Openbox {
 public:
  Openbox(const XServer& server, const std::filesystem::path& logDir);

 private:
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace e2e
