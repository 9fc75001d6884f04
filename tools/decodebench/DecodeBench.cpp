// Times the decoding of image files from memory as the texture constructors
// run it (the checks before the decoder included) beside the packaged
// decoder alone, and the checks alone: with a size limit of one pixel the
// file is refused right after them, before any pixel is decoded. A program
// that prints figures, not a test.
//   decodebench [image files...]
// Without files it times the default background (a JPEG, which the PNG
// checks pass over at once), the same picture stored as a PNG, and a
// 4096 x 4096 PNG; it writes the two PNGs once into the working folder.

#include "gpu/DecodedImage.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A smooth picture with grain, so that it compresses about as a photograph
// does rather than to nothing.
void writeLargePng(const fs::path& file, int side)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
    uint32_t state = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * side + x) * 4];
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>(state >> 29);
            pixel[0] = static_cast<uint8_t>(x * 255 / side + grain);
            pixel[1] = static_cast<uint8_t>(y * 255 / side + grain);
            pixel[2] = static_cast<uint8_t>((x + y) * 127 / side);
            pixel[3] = 255;
        }
    stbi_write_png(file.string().c_str(), side, side, 4, pixels.data(), side * 4);
}

template <class F>
double medianMilliseconds(int runs, F&& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i)
        files.emplace_back(argv[i]);
    if (files.empty()) {
        const fs::path background =
            fs::path(GLIMMERDROME_BENCH_ROOT) / "resources" / "textures" / "custom" / "standardBackground.jpg";
        files.push_back(background);
        const fs::path backgroundPng = "decodebench-standardBackground.png";
        if (!fs::exists(backgroundPng)) {
            int width = 0, height = 0, channels = 0;
            stbi_uc* pixels = stbi_load(background.string().c_str(), &width, &height, &channels, 4);
            if (pixels)
                stbi_write_png(backgroundPng.string().c_str(), width, height, 4, pixels, width * 4);
            stbi_image_free(pixels);
        }
        files.push_back(backgroundPng);
        const fs::path large = "decodebench-4096.png";
        if (!fs::exists(large))
            writeLargePng(large, 4096);
        files.push_back(large);
    }

    double load[3] = {};
    getloadavg(load, 3);
    std::printf("cores %u, load average %.1f %.1f %.1f\n", std::thread::hardware_concurrency(), load[0], load[1],
                load[2]);
    std::printf("%-36s %10s %9s %10s %10s %10s\n", "file", "size", "bytes", "checks ms", "load ms", "decoder ms");
    const ImageSizeLimit limit{16384, 0, 4};
    const ImageSizeLimit onePixel{1, 0, 4};
    for (const fs::path& file : files) {
        const std::vector<uint8_t> bytes = readBytes(file);
        int width = 0;
        int height = 0;
        int channels = 0;
        if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels)) {
            std::printf("%s: not an image\n", file.string().c_str());
            continue;
        }
        const int runs = width * height > 8'000'000 ? 5 : 9;
        bool decoded = true;
        const double checks = medianMilliseconds(51, [&] {
            decoded &= decodeImageMemory(bytes.data(), bytes.size(), DecodedPixelType::UInt8, onePixel).status ==
                       ImageDecodeStatus::TooLarge;
        });
        // Warm the decoding once so that no run pays for first page faults;
        // then the two alternate, so that a change in the machine's load
        // hits both.
        decodeImageMemory(bytes.data(), bytes.size(), DecodedPixelType::UInt8, limit);
        std::vector<double> loads;
        std::vector<double> bare;
        for (int i = 0; i < runs; ++i) {
            loads.push_back(medianMilliseconds(1, [&] {
                decoded &= decodeImageMemory(bytes.data(), bytes.size(), DecodedPixelType::UInt8, limit).status ==
                           ImageDecodeStatus::Decoded;
            }));
            bare.push_back(medianMilliseconds(1, [&] {
                int w = 0, h = 0, n = 0;
                stbi_image_free(stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4));
            }));
        }
        std::sort(loads.begin(), loads.end());
        std::sort(bare.begin(), bare.end());
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        std::printf("%-36s %10s %9zu %10.2f %10.1f %10.1f%s\n", file.filename().string().c_str(), size.c_str(),
                    bytes.size(), checks, loads[loads.size() / 2], bare[bare.size() / 2],
                    decoded ? "" : "  (refused!)");
    }
    return 0;
}
