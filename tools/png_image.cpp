/*
 * Moves 8-bit RGB pictures between memory and PNG files through libpng's simplified API. Both
 * directions start from the same blank descriptor, and on failure pass libpng's message back
 * through `error`.
 */
#include "tools/png_image.h"

#include <png.h>

#include <cstring>

namespace {
// libpng needs the version set and the remaining fields zero before its first call; callers fill
// in the format themselves.
png_image BlankRgbDescription() {
  png_image description;
  std::memset(&description, 0, sizeof description);
  description.version = PNG_IMAGE_VERSION;
  return description;
}
}  // namespace

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
  // Widened before multiplying, so the product is not formed in int; 320 x 240 expects 230400
  // bytes.
  const std::size_t expected = static_cast<std::size_t>(image.width) * image.height * 3;
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() != expected) {
    error = "picture size and pixels disagree";
    return false;
  }
  png_image description = BlankRgbDescription();
  description.width = static_cast<png_uint_32>(image.width);
  description.height = static_cast<png_uint_32>(image.height);
  description.format = PNG_FORMAT_RGB;
  // libpng writes no time stamp, so the same pixels always give the same bytes.
  if (!png_image_write_to_file(&description, path.c_str(), 0, image.rgb.data(), 0, nullptr)) {
    error = description.message;
    png_image_free(&description);
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
  png_image description = BlankRgbDescription();
  if (!png_image_begin_read_from_file(&description, path.c_str())) {
    error = description.message;
    png_image_free(&description);
    return false;
  }
  // Replaces the file's own format, so libpng converts to RGB; PNG_IMAGE_SIZE below depends on it.
  description.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(description.width);
  image.height = static_cast<int>(description.height);
  // With no background passed, libpng composites transparent pixels onto this buffer, so the zeros
  // make them black.
  image.rgb.assign(PNG_IMAGE_SIZE(description), 0);
  if (!png_image_finish_read(&description, nullptr, image.rgb.data(), 0, nullptr)) {
    error = description.message;
    png_image_free(&description);
    return false;
  }
  return true;
}
