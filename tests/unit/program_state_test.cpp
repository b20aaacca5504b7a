// ResetRunState puts back what a run keeps beside the frame's values, so that
// what one test leaves there does not change what the next one sees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/shell.h"
#include "resources/textures.h"
#include "tests/support/program_state.h"

namespace {

namespace fs = std::filesystem;

// The number of lines on standard error that name `image`, from one load
// of the table in an empty folder, where every image is missing.
int LinesNamingFromALoadIn(const fs::path& folder, const std::string& image) {
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  testing::internal::CaptureStderr();
  LoadTextures();
  const std::string err = testing::internal::GetCapturedStderr();
  fs::current_path(before);
  // No image was read, so nothing of GL is to be released.
  textureCount = 0;
  int lines = 0;
  for (size_t at = err.find(image); at != std::string::npos; at = err.find(image, at + 1)) lines += 1;
  return lines;
}

class ProgramStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRunState(); }
  void TearDown() override { ResetRunState(); }
};

TEST_F(ProgramStateTest, AWindowRefusedInOneTestIsNotRefusedInTheNext) {
  // Wider than any window can be shown, whatever the driver.
  ASSERT_FALSE(FollowWindowSize(40000, 10));
  ASSERT_FALSE(WindowRefusal().empty());
  ResetRunState();
  EXPECT_EQ(WindowRefusal(), "");
}

TEST_F(ProgramStateTest, ABadImageSaidInOneTestIsSaidAgainInTheNext) {
  const fs::path folder = fs::temp_directory_path() / ("gravimorph_state_" + std::to_string(getpid()));
  fs::create_directories(folder);
  EXPECT_EQ(LinesNamingFromALoadIn(folder, "smoke128.bmp"), 1);
  EXPECT_EQ(LinesNamingFromALoadIn(folder, "smoke128.bmp"), 0) << "said once within a run";
  ResetRunState();
  EXPECT_EQ(LinesNamingFromALoadIn(folder, "smoke128.bmp"), 1);
  fs::remove_all(folder);
}

}  // namespace
