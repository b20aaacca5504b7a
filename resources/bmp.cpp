/*
 * Turns the bytes of a 128 x 128 BMP, from a file or from memory, into an RGBA texture.
 * LoadBmpTexture reads the file and hands over to LoadBmpTextureFromBytes, which checks, decodes
 * and uploads. The check only words the problem and stops nothing, so a damaged image still yields
 * a texture; a file that can't be opened or read yields 0. Both loaders work in static buffers, so
 * calls must not overlap.
 */
#include "resources/bmp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "resources/file_check.h"

namespace {
constexpr size_t kRowTexels = 128;
constexpr size_t kTexelRowBytes = kRowTexels * 4;

uint8_t AlphaFor(uint8_t red, uint8_t green, uint8_t blue, int alpha, int threshold) {
  // The sum is an int and can't overflow a byte: 200, 100 and 30 give 110. In the other mode a
  // threshold of 20 clears 19, 19, 19 but keeps 19, 19, 20, and a threshold of 0 clears nothing.
  if (alpha < 0) return static_cast<uint8_t>((red + green + blue) / 3);
  const bool nearBlack = red < threshold && green < threshold && blue < threshold;
  return nearBlack ? 0 : static_cast<uint8_t>(alpha);
}

// Reads the header and pixel bytes into a fixed buffer; the count tells how
// many were really there. A read error before any byte counts as unreadable.
bool ReadBmpBytes(FILE* file, uint8_t* buffer, size_t* length) {
  *length = fread(buffer, 1, kBmpFileBytes, file);
  return !(*length == 0 && ferror(file));
}

void Explain(std::string* problem, const std::string& why) {
  if (problem) *problem = why;
}

uint32_t LittleEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  // Starts at the last, highest byte: 128, 0, 0, 0 gives 128.
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kBitsPerPixel = 24;

void ExplainUnreadable(std::string* problem, const std::string& reason) {
  Explain(problem, "cannot be read: " + reason);
}
}  // namespace

std::string BmpContentProblem(const uint8_t* fileBytes, size_t length) {
  if (length == 0) return "is empty";
  const std::string shortBy =
      "ends after " + std::to_string(length) + " of its " + std::to_string(kBmpFileBytes) + " bytes";
  // Must come before the header test, which reads up to byte 33. A cut file with a wrong header is
  // reported for its header, and bytes beyond the full size are no problem. A negative height,
  // read as unsigned, fails the comparison with 128.
  if (length < kBmpHeaderBytes) return shortBy;
  const bool expectedHeader =
      fileBytes[0] == 'B' && fileBytes[1] == 'M' &&
      LittleEndian(fileBytes + 10, 4) == kBmpHeaderBytes &&
      LittleEndian(fileBytes + 14, 4) == kInfoHeaderBytes &&
      LittleEndian(fileBytes + 18, 4) == kBmpSide && LittleEndian(fileBytes + 22, 4) == kBmpSide &&
      LittleEndian(fileBytes + 26, 2) == 1 && LittleEndian(fileBytes + 28, 2) == kBitsPerPixel &&
      LittleEndian(fileBytes + 30, 4) == 0;
  if (!expectedHeader) return "is not an uncompressed 128 x 128 BMP of 24 bits a pixel";
  if (length < kBmpFileBytes) return shortBy;
  return "";
}

void DecodeBmpTexels(const uint8_t* fileBytes, size_t length, int alpha, int threshold,
                     uint8_t texels[kTexelBytes]) {
  // Texels that a short file never reaches stay black and fully transparent.
  memset(texels, 0, kTexelBytes);
  // The test keeps the unsigned subtraction from wrapping when the header itself is cut. Dividing
  // by 3 then drops a partial pixel: 100 bytes give 33 pixels.
  const size_t available = length > kBmpHeaderBytes ? length - kBmpHeaderBytes : 0;
  const size_t pixels = (available < kBmpPixelBytes ? available : kBmpPixelBytes) / 3;
  const uint8_t* source = fileBytes + kBmpHeaderBytes;
  for (size_t i = 0; i < pixels; ++i) {
    const size_t fileRow = i / kRowTexels;
    const size_t column = i % kRowTexels;
    // File row 0 goes into the last texel row: pixel 130 is row 1, column 2, and lands at 126 *
    // 512 + 8 = 64520. File rows need no padding, as 128 * 3 = 384 is already a multiple of 4.
    uint8_t* texel = texels + (127 - fileRow) * kTexelRowBytes + column * 4;
    const uint8_t blue = source[i * 3];
    const uint8_t green = source[i * 3 + 1];
    const uint8_t red = source[i * 3 + 2];
    texel[0] = red;
    texel[1] = green;
    texel[2] = blue;
    texel[3] = AlphaFor(red, green, blue, alpha, threshold);
  }
}

GLuint UploadTexels(const uint8_t texels[kTexelBytes]) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Only level 0 is uploaded, so the default mipmapping filter would leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kBmpSide, kBmpSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texels);
  return name;
}

GLuint LoadBmpTexture(const char* fileName, int alpha, int threshold, std::string* problem) {
  Explain(problem, "");
  std::string whyNotOpened;
  FILE* file = OpenRegularFile(fileName, &whyNotOpened);
  if (file == nullptr) {
    ExplainUnreadable(problem, whyNotOpened);
    return 0;
  }
  static uint8_t fileBytes[kBmpFileBytes];
  size_t length = 0;
  const bool readable = ReadBmpBytes(file, fileBytes, &length);
  // Saved first because fclose may change errno.
  const int readError = errno;
  fclose(file);
  if (!readable) {
    ExplainUnreadable(problem, strerror(readError));
    return 0;
  }
  return LoadBmpTextureFromBytes(fileBytes, length, alpha, threshold, problem);
}

GLuint LoadBmpTextureFromBytes(const uint8_t* fileBytes, size_t length, int alpha, int threshold,
                               std::string* problem) {
  static uint8_t texels[kTexelBytes];
  Explain(problem, BmpContentProblem(fileBytes, length));
  // Runs even when a problem was found, with the bytes taken as pixels from byte 54 on. The static
  // texels can be reused by the next call because glTexImage2D copies them.
  DecodeBmpTexels(fileBytes, length, alpha, threshold, texels);
  return UploadTexels(texels);
}
