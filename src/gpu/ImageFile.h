#pragma once
// Image file names and the writer of host pixels into image files.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// The extensions written and offered in the dialogs, lower case, no dot.
extern const std::vector<std::string> supportedImageExtensions;

// The text after the last '.', or the whole text without one, lower-cased.
std::string imageFileExtension(const std::string& text);

bool isHdrFile(const std::string& text);
bool isSupportedImageFile(const std::string& text);

// Encodes width x height pixels of `channels` values into the format named
// by the path's extension: bytes for png, jpg/jpeg (quality 90), bmp, tga;
// floats for hdr. `dataBytes` is the size of the buffer behind `data`; a
// buffer too small for the image is refused. Reports every failure.
bool writeTextureFile(const std::filesystem::path& path, int width, int height, int channels, const void* data,
                      size_t dataBytes);
