/*
 * Maps each overridable texture to the project parameter that holds its image file name, and loads
 * those images from the project folder. projectOverrides fixes the order and the texts,
 * overrideNameParameter finds the name for one texture, and loadProjectOverrideImages walks the
 * list and passes each usable name to the caller's loader.
 */
#include "persistence/ProjectOverrides.h"

#include "core/Messages.h"
#include "parameters/ParameterManagers.h"
#include "persistence/JsonFile.h"

const std::array<ProjectOverride, 6>& projectOverrides()
{
    // One static table, so every caller sees the same six entries in the same order.
    static constexpr std::array<ProjectOverride, 6> overrides = {{
        {OverrideBackground, "_customBackground", "background"},
        {OverrideCamera, "_customLens", "camera"},
        {OverrideFlare, "_customFlare", "flare"},
        {OverrideFlaremap, "_customFlareMap", "flaremap"},
        {OverrideLensDirtGenerator, "_customLensDirt", "lens dirt generator"},
        {OverrideLensDirtDefocus, "_customLensDirtDefocus", "lens dirt defocus"},
    }};
    return overrides;
}

const ParameterPtr<std::string>& overrideNameParameter(OverridableTextures which)
{
    // Expects pipelineParameterManager to be set before any call.
    PipelineParameterManager& project = *pipelineParameterManager;
    switch (which) {
    case OverrideCamera:
        return project.camera->overrideLensTextureName;
    case OverrideFlare:
        return project.flareGeneration->overrideFlareName;
    case OverrideFlaremap:
        return project.flaremap->overrideFlaremapName;
    case OverrideLensDirtGenerator:
        return project.lensDirt->generator->overrideLensDirtName;
    case OverrideLensDirtDefocus:
        return project.lensDirt->defocus->overrideLensDirtDefocusName;
    // Background, and any value the switch does not list, ends at the background name below.
    case OverrideBackground:
        break;
    }
    return project.overrideBackgroundTextureName;
}

void loadProjectOverrideImages(const std::filesystem::path& directory, const OverrideImageLoader& load)
{
    for (const ProjectOverride& entry : projectOverrides()) {
        const std::string stored = overrideNameParameter(entry.which)->value;
        // An empty name means no override and is skipped without a message. Example: a camera
        // image lens.png that fails to load reports "Failed to load camera override texture
        // lens.png".
        if (stored.empty())
            continue;
        // The program writes only plain names beside a project; anything
        // else in the file would read an image from elsewhere and copy it
        // next to the project on the next save.
        if (!isPlainFileName(stored) || !load(entry.which, directory / stored))
            sendMessage(Error, "Opening project", std::string("Failed to load ") + entry.word + " override texture " + stored);
    }
}
