#pragma once
#include <GL/gl.h>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kBmpSide = 128;
inline constexpr size_t kBmpHeaderBytes = 54;
inline constexpr size_t kBmpPixelBytes = 128 * 128 * 3;
inline constexpr size_t kBmpFileBytes = kBmpHeaderBytes + kBmpPixelBytes;
inline constexpr size_t kTexelBytes = 128 * 128 * 4;

// Builds the RGBA texel image from a file's bytes; alpha < 0 takes the
// average brightness, otherwise near-black pixels below threshold get 0.
void DecodeBmpTexels(const uint8_t* fileBytes, size_t length, int alpha, int threshold,
                     uint8_t texels[kTexelBytes]);

// Creates a texture from the file and leaves it bound; 0 if the file can't be
// read. Only a regular file is read: a FIFO or a device could block or
// never end. When `problem` is given it receives why the file gave no
// texture, or why the texture is not the picture the file should hold (empty
// for a complete 128 x 128 24-bit BMP).
GLuint LoadBmpTexture(const char* fileName, int alpha, int threshold,
                      std::string* problem = nullptr);
// The same from the bytes of an image already in memory (one built into the
// program); `problem` as above.
GLuint LoadBmpTextureFromBytes(const uint8_t* fileBytes, size_t length, int alpha, int threshold,
                               std::string* problem = nullptr);
// Why these bytes are not a complete uncompressed bottom-up 128 x 128 BMP of
// 24 bits a pixel with its pixels at byte 54; empty when they are one.
std::string BmpContentProblem(const uint8_t* fileBytes, size_t length);
// Generates, binds, configures and uploads one texel image.
GLuint UploadTexels(const uint8_t texels[kTexelBytes]);
