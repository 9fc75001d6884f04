// Writes the default textures of the runtime tree: lens textures, smudges,
// interface backgrounds and the six default override images.
//
//   glimmerdrome_resourcegen <textures folder> <list file> [--preview <folder>]
//
// The list file names every image written; images of an earlier run that
// are no longer made are removed. With --preview, views of the spectra
// (the starburst each lens texture gives) are written to the preview folder.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FlareSpectrum.h"
#include "GuiBackgrounds.h"
#include "LensDirt.h"
#include "LensTextures.h"
#include "NightScene.h"
#include "SmudgeTextures.h"

#include <stb_image_write.h>

namespace fs = std::filesystem;

namespace {

constexpr int lensSize = 1024;
constexpr int smudgeSize = 512;
constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;
constexpr int backgroundWidth = 1280;
constexpr int backgroundHeight = 720;
constexpr int jpegQuality = 92;
// The default lens is read through the flare's Fourier transform, where
// JPEG's 8 x 8 blocks would show as a grid of dots: keep it near lossless.
constexpr int lensJpegQuality = 98;

// The name appears only in error messages. run returns every path it wrote, and these feed the
// list file.
struct Job {
    std::string name;
    std::function<std::vector<fs::path>()> run;
};

std::vector<Job> makeJobs(const fs::path& textures, const fs::path& preview)
{
    // Each lambda captures by value. The recipe loops run over temporary vectors, so a reference
    // would dangle once the jobs run.
    std::vector<Job> jobs;
    for (const LensTextureRecipe& recipe : lensTextureRecipes())
        jobs.push_back({recipe.fileName, [=] {
                            Image lens = recipe.make(lensSize);
                            fs::path path = textures / "lenses" / recipe.fileName;
                            lens.savePng(path);
                            // Spectrum previews are written only when --preview gave a folder.
                            if (!preview.empty())
                                logarithmicPreview(powerSpectrum(cameraImage(lens, CameraSettings{})))
                                    .savePng(preview / (fs::path(recipe.fileName).stem().string() + "_spectrum.png"));
                            return std::vector<fs::path>{path};
                        }});
    for (const SmudgeRecipe& recipe : smudgeRecipes())
        jobs.push_back({recipe.fileName, [=] {
                            fs::path path = textures / "smudges" / recipe.fileName;
                            recipe.make(smudgeSize).savePng(path);
                            return std::vector<fs::path>{path};
                        }});
    for (const GuiBackgroundRecipe& recipe : guiBackgroundRecipes())
        jobs.push_back({recipe.fileName, [=] {
                            fs::path path = textures / "backgrounds" / recipe.fileName;
                            recipe.make(backgroundWidth, backgroundHeight).save(path, jpegQuality);
                            return std::vector<fs::path>{path};
                        }});
    // The flare is computed from the lens image in memory, so both files come from one job.
    jobs.push_back({"standard lens and flare", [=] {
                        Image lens = makeStandardLens(lensSize);
                        fs::path lensPath = textures / "custom" / "standardLens.jpg";
                        fs::path flarePath = textures / "custom" / "standardFlare.hdr";
                        lens.saveJpg(lensPath, lensJpegQuality);
                        Image spectrum = powerSpectrum(cameraImage(lens, CameraSettings{}));
                        Image flare = colouredFlare(spectrum);
                        flare.saveHdr(flarePath);
                        if (!preview.empty())
                            logarithmicPreview(flare).savePng(preview / "standardFlare_log.png");
                        return std::vector<fs::path>{lensPath, flarePath};
                    }});
    // The background and the flaremap are rendered from one composed scene, so their lights line
    // up.
    jobs.push_back({"night scene", [=] {
                        NightScene scene = composeNightScene();
                        fs::path backgroundPath = textures / "custom" / "standardBackground.jpg";
                        fs::path flaremapPath = textures / "custom" / "standardFlaremap.jpg";
                        renderNightBackground(scene, frameWidth, frameHeight).saveJpg(backgroundPath, jpegQuality);
                        renderNightFlaremap(scene, frameWidth, frameHeight).saveJpg(flaremapPath, jpegQuality);
                        return std::vector<fs::path>{backgroundPath, flaremapPath};
                    }});
    jobs.push_back({"lens dirt", [=] {
                        Image dirt = makeLensDirt(frameWidth, frameHeight);
                        fs::path dirtPath = textures / "custom" / "standardLensDirt.jpg";
                        fs::path defocusPath = textures / "custom" / "standardLensDirtDefocus.jpg";
                        dirt.saveJpg(dirtPath, jpegQuality);
                        // The defocused version is derived from the dirt image just made, so the
                        // two files must be produced in one job.
                        makeDefocusedLensDirt(dirt).saveJpg(defocusPath, jpegQuality);
                        return std::vector<fs::path>{dirtPath, defocusPath};
                    }});
    return jobs;
}

// Runs the jobs on all cores; the images do not depend on the order.
bool runJobs(const std::vector<Job>& jobs, std::vector<fs::path>& written)
{
    // Workers claim job indices with next++ until they pass the end, so each job runs exactly
    // once. The order of completion, and of written, varies from run to run.
    std::atomic<size_t> next{0};
    std::mutex lock;
    bool ok = true;
    auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            try {
                std::vector<fs::path> paths = jobs[i].run();
                // The lock covers only the append, so jobs themselves run in parallel.
                std::lock_guard guard(lock);
                written.insert(written.end(), paths.begin(), paths.end());
            } catch (const std::exception& error) {
                std::lock_guard guard(lock);
                std::cerr << "resourcegen: " << jobs[i].name << ": " << error.what() << "\n";
                // A failing job doesn't stop the others, but its paths are not recorded and main
                // will exit with 1.
                ok = false;
            }
        }
    };
    // hardware_concurrency may return 0, so the count is clamped to at least 1 and to no more than
    // there are jobs.
    unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(jobs.size()));
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back(worker);
    for (std::thread& thread : threads)
        thread.join();
    return ok;
}

// Removes the images an earlier run listed that this run did not make.
void removeStale(const fs::path& listFile, const fs::path& textures, const std::vector<fs::path>& written)
{
    // Without an earlier list file the stream fails, the loop reads nothing, and nothing is
    // removed.
    std::ifstream previous(listFile);
    std::set<fs::path> current(written.begin(), written.end());
    std::string line;
    while (std::getline(previous, line)) {
        fs::path path = textures / line;
        // Empty lines and lines containing ".." are skipped, so removal stays under the textures
        // folder. Paths are matched by their exact value against this run's writes.
        if (!line.empty() && line.find("..") == std::string::npos && !current.count(path)) {
            std::error_code ignored;
            // Errors such as a file already gone are ignored.
            fs::remove(path, ignored);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Accepts exactly two arguments, or four when the third is --preview.
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--preview")) {
        std::cerr << "usage: glimmerdrome_resourcegen <textures folder> <list file> [--preview <folder>]\n";
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    fs::path textures = argv[1];
    fs::path listFile = argv[2];
    fs::path preview = argc == 5 ? fs::path(argv[4]) : fs::path();
    try {
        // The folders must exist before the jobs write into them in parallel.
        for (const char* folder : {"lenses", "smudges", "backgrounds", "custom"})
            fs::create_directories(textures / folder);
        if (!preview.empty())
            fs::create_directories(preview);
    } catch (const std::exception& error) {
        std::cerr << "resourcegen: " << error.what() << "\n";
        return 1;
    }

    // stb's strongest deflate setting costs seconds on noisy images and saves little.
    stbi_write_png_compression_level = 2;
    std::vector<fs::path> written;
    // On any job failure the program returns before touching the list, so the old list stays and
    // no stale file is removed.
    if (!runJobs(makeJobs(textures, preview), written))
        return 1;
    // Sorting gives a stable list file despite the varying order in which jobs finish.
    std::sort(written.begin(), written.end());
    // This must run before the list is truncated below, since it reads the earlier run's list.
    removeStale(listFile, textures, written);

    std::ofstream list(listFile, std::ios::trunc);
    for (const fs::path& path : written)
        list << fs::relative(path, textures).generic_string() << "\n";
    // Checked once after all the writes, so a failure at open or at any write is caught.
    if (!list) {
        std::cerr << "resourcegen: cannot write " << listFile << "\n";
        return 1;
    }
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::cout << "resourcegen: " << written.size() << " images in " << milliseconds << " ms\n";
    return 0;
}
