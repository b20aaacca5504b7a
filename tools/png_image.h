#pragma once
// 8-bit RGB pictures read from and written to PNG files through libpng.

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows from the top, three bytes a pixel
};

// Both return false and say why in `error` when the file cannot be used.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);
