// glimmerdrome_render: renders outputs of the pipeline into image files.
//
//   glimmerdrome_render [--root DIR] [--project FILE] [--output NAME|INDEX|all]
//                       [--resolution WxH] [--high-bit-depth on|off] [--runs N]
//                       [--validation] --out PATH
//   glimmerdrome_render [--root DIR] [--validation] --preset-previews
//
// --root defaults to the runtime root of the build. --output takes a value of
// "Output Selection" by name ("Composite", "Lens Dirt Kernel") or by index;
// with "all" every value is rendered and PATH is a folder that receives
// "<index>-<name>.png". Every output is rendered --runs times (default 2: the
// first run also compiles the shader pipelines) and each run's duration is
// printed. Needs a display for the device (run it under xvfb-run).
//
// --preset-previews writes the preview of every ghost and ghost-group preset
// of the tree beside it, as the preset panels write them: the ghost's own
// texture and the group's Composite output of the default project, as JPEG
// files of about 250,000 pixels. The ghosts are lit by a brighter light than
// the project's own (see presetLightMultiplier).

#include "core/AppState.h"
#include "core/Enumerations.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "interface/GhostPreviews.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "persistence/ProjectFile.h"
#include "persistence/Templates.h"
#include "pipeline/EngineBringUp.h"
#include "pipeline/Pipeline.h"
#include "pipeline/TextureRegistries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#ifndef GLIMMERDROME_DEFAULT_ROOT
#define GLIMMERDROME_DEFAULT_ROOT ""
#endif

namespace {

struct Options {
    std::filesystem::path root = GLIMMERDROME_DEFAULT_ROOT;
    std::filesystem::path project;
    std::string output = "Composite";
    std::optional<std::pair<int, int>> resolution;
    std::optional<bool> highBitDepth;
    int runs = 2;
    bool validation = false;
    bool presetPreviews = false;
    std::filesystem::path out;
};

void usage()
{
    std::cerr << "usage: glimmerdrome_render [--root DIR] [--project FILE] [--output NAME|INDEX|all]\n"
                 "                           [--resolution WxH] [--high-bit-depth on|off] [--runs N]\n"
                 "                           [--validation] --out PATH\n"
                 "       glimmerdrome_render [--root DIR] [--validation] --preset-previews\n";
}

std::optional<Options> parseArguments(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::cerr << argument << " needs a value\n";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        std::optional<std::string> text;
        if (argument == "--validation") {
            options.validation = true;
            continue;
        }
        if (argument == "--preset-previews") {
            options.presetPreviews = true;
            continue;
        }
        if (!(text = value()))
            return std::nullopt;
        if (argument == "--root") {
            options.root = *text;
        } else if (argument == "--project") {
            options.project = *text;
        } else if (argument == "--output") {
            options.output = *text;
        } else if (argument == "--out") {
            options.out = *text;
        } else if (argument == "--resolution") {
            int width = 0, height = 0;
            char separator = 0;
            if (std::sscanf(text->c_str(), "%d%c%d", &width, &separator, &height) != 3 || separator != 'x' ||
                width < 1 || height < 1) {
                std::cerr << "--resolution takes WIDTHxHEIGHT, for example 1920x1080\n";
                return std::nullopt;
            }
            options.resolution = {{width, height}};
        } else if (argument == "--high-bit-depth") {
            if (*text != "on" && *text != "off") {
                std::cerr << "--high-bit-depth takes on or off\n";
                return std::nullopt;
            }
            options.highBitDepth = *text == "on";
        } else if (argument == "--runs") {
            options.runs = std::atoi(text->c_str());
            if (options.runs < 1) {
                std::cerr << "--runs takes a count of at least 1\n";
                return std::nullopt;
            }
        } else {
            std::cerr << "unknown argument " << argument << "\n";
            return std::nullopt;
        }
    }
    if (options.out.empty() && !options.presetPreviews) {
        std::cerr << "--out is required\n";
        return std::nullopt;
    }
    return options;
}

// The "Output Selection" values named by the argument, or none when it names
// no value.
std::optional<std::vector<int>> outputsOf(const std::string& text)
{
    const std::vector<std::string> names = enumerationNames(OutputSelection{});
    if (text == "all") {
        std::vector<int> all;
        for (size_t i = 0; i < names.size(); ++i)
            all.push_back(static_cast<int>(i));
        return all;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text || std::to_string(i) == text)
            return std::vector<int>{static_cast<int>(i)};
    }
    return std::nullopt;
}

std::string fileNameOf(int output, const std::string& name)
{
    std::string file = std::to_string(output) + "-";
    for (char c : name)
        file += c == ' ' ? '_' : c;
    return file + ".png";
}

// The light of the ghost previews: 1.5 to the 8th, about 26 times the
// default project's, puts the brightest pixel of the faintest shipped ghost
// above half of white.
constexpr float presetLightMultiplier = 1.5f;
constexpr int presetLightExponent = 8;

// Renders once at the project's own size and precision, as the program does
// before a preview is saved.
void renderPreviewFrame()
{
    getAppState().renderRequested = true;
    runPipeline();
    std::cout << "rendered in " << getAppState().frameDurations.back() << " ms\n";
}

bool writePreview(const std::shared_ptr<TextureVK>& texture, const std::filesystem::path& file)
{
    const bool written = texture && !texture->isFailed() &&
                         texture->writeToFile(file, presetPreviewScale(texture->getWidth(), texture->getHeight()));
    std::cout << file.string() << (written ? "" : " NOT WRITTEN") << "\n";
    return written;
}

int writePresetPreviews()
{
    PipelineParameterManager& parameters = *pipelineParameterManager;
    auto& general = *parameters.ghosts->general;
    auto& flaremap = *parameters.flaremap;
    int failures = 0;

    // Every ghost template in one run, as "Render all presets once" does,
    // with no group ghosts beside them. A ghost alone is lit only by the
    // flaremap's light, which at the project's default is too faint to show
    // most ghosts on their own: the light is raised for them.
    const float multiplier = flaremap.flaremapMultiplier->value;
    const int exponent = flaremap.flaremapMultiplierExponent->value;
    flaremap.flaremapMultiplier->value = presetLightMultiplier;
    flaremap.flaremapMultiplierExponent->value = presetLightExponent;
    const GhostGroup group = general.ghostsList->value;
    general.ghostsList->value = GhostGroup();
    parameters.outputSelection->value = OutputGhosts;
    getAppState().renderGhostPresetsOnce = true;
    renderPreviewFrame();
    for (const std::shared_ptr<Ghost>& ghost : ghostTemplates)
        failures += writePreview(getGhostTextureMap().getGhostTexture(ghost->getId()), ghostPreviewFile(ghost->getName()))
                        ? 0
                        : 1;

    // A group's preview is the Composite output of the project with the
    // group as its ghosts, in the project's own light.
    flaremap.flaremapMultiplier->value = multiplier;
    flaremap.flaremapMultiplierExponent->value = exponent;
    parameters.outputSelection->value = OutputComposite;
    for (const std::shared_ptr<GhostGroup>& preset : ghostGroupTemplates) {
        general.ghostsList->value = *preset;
        renderPreviewFrame();
        failures += writePreview(outputSelectionToTexture(OutputComposite), ghostGroupPreviewFile(preset->getName())) ? 0 : 1;
    }
    general.ghostsList->value = group;
    return failures == 0 ? 0 : 1;
}

} // namespace

int render(int argc, char** argv)
{
    std::optional<Options> options = parseArguments(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    const std::optional<std::vector<int>> outputs = outputsOf(options->output);
    if (!outputs) {
        std::cerr << "unknown output \"" << options->output << "\"\n";
        return 2;
    }

    // A box would wait for a click that never comes.
    setMessageBoxSink([](const std::string& text, const std::string& caption, int) {
        std::cerr << caption << ": " << text << "\n";
    });
    EngineBringUpOptions bringUp;
    bringUp.enableValidationLayers = options->validation;
    bringUp.highBitDepth = options->highBitDepth;
    if (!bringUpEngine(options->root, bringUp)) {
        std::cerr << "the engine could not be brought up on " << options->root << "\n";
        return 1;
    }

    if (options->presetPreviews)
        return writePresetPreviews();

    if (!options->project.empty()) {
        const std::filesystem::path project = std::filesystem::absolute(options->project);
        if (!loadProject(project.parent_path(), project.filename().string())) {
            std::cerr << "the project " << project << " could not be loaded\n";
            return 1;
        }
    }
    PipelineParameterManager& parameters = *pipelineParameterManager;
    if (options->resolution)
        parameters.projectResolution->value = {options->resolution->first, options->resolution->second,
                                               parameters.projectResolution->value.connected};

    const bool many = outputs->size() > 1;
    if (many)
        std::filesystem::create_directories(options->out);
    const std::vector<std::string> names = enumerationNames(OutputSelection{});
    const LinkedPair<int> resolution = parameters.projectResolution->value;
    int failures = 0;
    for (int output : *outputs) {
        parameters.outputSelection->value = static_cast<OutputSelection>(output);
        std::cout << names[static_cast<size_t>(output)] << " at " << resolution.first << " x " << resolution.second
                  << ":";
        for (int run = 0; run < options->runs; ++run) {
            getAppState().renderRequested = true;
            runPipeline();
            std::cout << " " << getAppState().frameDurations.back() << " ms";
        }
        const std::shared_ptr<TextureVK> texture = outputSelectionToTexture(output);
        const std::filesystem::path file = many ? options->out / fileNameOf(output, names[static_cast<size_t>(output)])
                                                : options->out;
        const bool written = texture && texture->writeToFile(file);
        std::cout << " -> " << file.string();
        if (texture)
            std::cout << " (" << texture->getWidth() << " x " << texture->getHeight() << ")";
        std::cout << (written ? "" : " NOT WRITTEN") << "\n";
        failures += written ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) { return endEngine(render(argc, argv)); }
