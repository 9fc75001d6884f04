/*
 * Derives lower-cased extensions from file names and writes host pixel buffers to image files with
 * stb_image_write. writeTextureFile picks the format and value size from the extension and checks
 * the dimensions and that the buffer is large enough. It then encodes the whole image into memory
 * through a callback that appends to a byte vector. Only after that are the bytes written
 * atomically, so the path keeps either its old contents or the complete new file.
 */
#include "gpu/ImageFile.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <stb_image_write.h>

#include "core/AtomicFile.h"
#include "core/Messages.h"

const std::vector<std::string> supportedImageExtensions = {"png", "jpg", "jpeg", "bmp", "tga", "hdr"};

std::string imageFileExtension(const std::string& text)
{
    size_t dot = text.find_last_of('.');
    // With no dot the whole text counts as the extension, so "PNG" yields "png" and "a.tar.Jpg"
    // yields "jpg".
    std::string extension = dot == std::string::npos ? text : text.substr(dot + 1);
    // Cast through unsigned char because std::tolower on a negative char value is undefined.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool isHdrFile(const std::string& text)
{
    return imageFileExtension(text) == "hdr";
}

bool isSupportedImageFile(const std::string& text)
{
    std::string extension = imageFileExtension(text);
    return std::find(supportedImageExtensions.begin(), supportedImageExtensions.end(), extension) !=
           supportedImageExtensions.end();
}

namespace {

// stb may call this several times while encoding; the context is the vector passed to the
// *_to_func call, and each chunk is appended in order.
void appendToVector(void* context, void* data, int size)
{
    auto* bytes = static_cast<std::vector<unsigned char>*>(context);
    auto* begin = static_cast<unsigned char*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

// Every format is encoded whole before the file is touched, so that a write
// that fails part-way leaves the old file as it was.
bool encode(const std::string& extension, int width, int height, int channels, const void* data,
            std::vector<unsigned char>& encoded)
{
    if (extension == "png")
        return stbi_write_png_to_func(appendToVector, &encoded, width, height, channels, data, width * channels) != 0;
    if (extension == "jpg" || extension == "jpeg")
        return stbi_write_jpg_to_func(appendToVector, &encoded, width, height, channels, data, 90) != 0;
    if (extension == "bmp")
        return stbi_write_bmp_to_func(appendToVector, &encoded, width, height, channels, data) != 0;
    if (extension == "tga")
        return stbi_write_tga_to_func(appendToVector, &encoded, width, height, channels, data) != 0;
    // Reached only for hdr, because writeTextureFile refuses every other extension before calling
    // encode.
    return stbi_write_hdr_to_func(appendToVector, &encoded, width, height, channels,
                                  static_cast<const float*>(data)) != 0;
}

} // namespace

bool writeTextureFile(const std::filesystem::path& path, int width, int height, int channels, const void* data,
                      size_t dataBytes)
{
    const std::string file = path.string();
    const std::string extension = imageFileExtension(file);
    const std::string title = "STBI Texture Writing";

    std::string failureText;
    size_t valueSize = 1;
    if (extension == "png")
        failureText = "Could not write PNG texture: ";
    else if (extension == "jpg" || extension == "jpeg")
        failureText = "Could not write JPG texture: ";
    else if (extension == "bmp")
        failureText = "Could not write BMP texture: ";
    else if (extension == "tga")
        failureText = "Could not write TGA texture: ";
    else if (extension == "hdr") {
        failureText = "Could not write HDR texture: ";
        // HDR data is one float per channel value, so the size check counts four bytes per value.
        valueSize = sizeof(float);
    } else {
        sendMessage(Error, title, "Unsupported file extension: " + file);
        return false;
    }

    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 || data == nullptr) {
        sendMessage(Error, title, failureText + file + " (no image data)");
        return false;
    }
    // Computed in size_t so large images do not overflow int; a 1920 x 1080 RGBA png needs
    // 1920*1080*4 = 8,294,400 bytes, and an hdr of the same shape needs four times that.
    const size_t needed = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels) *
                          valueSize;
    if (dataBytes < needed) {
        sendMessage(Error, title,
                    failureText + file + " (the image needs " + std::to_string(needed) + " bytes, " +
                        std::to_string(dataBytes) + " given)");
        return false;
    }

    std::vector<unsigned char> encoded;
    if (!encode(extension, width, height, channels, data, encoded)) {
        sendMessage(Error, title, failureText + file);
        return false;
    }
    std::string failure;
    const std::string_view contents(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    if (!writeFileAtomically(path, contents, failure)) {
        sendMessage(Error, title, failureText + file);
        // The detailed reason goes to the debug log, while the error shows only the generic
        // failure text.
        sendMessage(Debug, title, failure);
        return false;
    }
    return true;
}
