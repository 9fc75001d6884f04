/*
 * Holds the process-wide texture registries: the stage output slots, the six replaceable inputs
 * and the ghost textures by id, each a singleton behind a getter that is never destroyed. The
 * default inputs can be decoded ahead on a background thread. The first getInputTextures() takes
 * that future and reuses what it decoded only when the requested files still match; otherwise the
 * data is left out. A ghost texture is made on first request at the project resolution scaled by
 * the ghost precision, and entries are pruned against the ghosts and templates still in use.
 * outputSelectionToTexture maps an "Output Selection" value onto these registries.
 */
#include "pipeline/TextureRegistries.h"

#include "core/Color.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Time.h"
#include "gpu/TextureVK.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Templates.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/PlaceholderTextures.h"
#include "pipeline/PreferredFormat.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <unordered_set>

StageOutputTextures::StageOutputTextures()
{
    // One placeholder object is shared by all fourteen slots, so no texture is allocated for a
    // slot until a stage publishes into it.
    const std::shared_ptr<TextureVK>& placeholder = getPlaceholderTextures().missingIcon;
    for (std::shared_ptr<TextureVK>* slot :
         {&lensMask, &camera, &colorPalette, &flare, &flaremapSource, &flaremap, &glow, &lensDirt, &lensDirtKernel,
          &lensDirtDefocus, &ghostKernel, &ghostFlaremap, &ghosts, &composite})
        *slot = placeholder;
}

namespace {

std::vector<TextureFileRequest> defaultInputRequests()
{
    // The order here is the order the constructor reads back by index: 0 background, 1 lens, 2
    // flare (the only 32-bit float one), 3 flaremap, 4 lens dirt, 5 lens dirt defocus. The paths
    // are built from customTexturesDirectory at each call, so they follow its current value.
    return {
        {customTexturesDirectory / "standardBackground.jpg", false, VK_FORMAT_R8G8B8A8_UNORM},
        {customTexturesDirectory / "standardLens.jpg", false, VK_FORMAT_R8G8B8A8_UNORM},
        {customTexturesDirectory / "standardFlare.hdr", false, VK_FORMAT_R32G32B32A32_SFLOAT},
        {customTexturesDirectory / "standardFlaremap.jpg", false, VK_FORMAT_R8G8B8A8_UNORM},
        {customTexturesDirectory / "standardLensDirt.jpg", false, VK_FORMAT_R8G8B8A8_UNORM},
        {customTexturesDirectory / "standardLensDirtDefocus.jpg", false, VK_FORMAT_R8G8B8A8_UNORM},
    };
}

struct InputReadAhead {
    std::vector<TextureFileRequest> requests;
    std::future<std::vector<DecodedTextureFile>> decoded;
};

InputReadAhead& inputReadAhead()
{
    static InputReadAhead readAhead;
    return readAhead;
}

// The four-iterator std::equal also compares lengths. Only file and format are compared; the
// mipmapped flag is not.
bool sameFiles(const std::vector<TextureFileRequest>& a, const std::vector<TextureFileRequest>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.file == y.file && x.format == y.format; });
}

} // namespace

void startReadingInputTextures()
{
    InputReadAhead& readAhead = inputReadAhead();
    // A valid future means a decode was started and has not yet been taken by InputTextures, so a
    // second one is not started.
    if (readAhead.decoded.valid())
        return;
    readAhead.requests = defaultInputRequests();
    // std::async throws std::system_error when it cannot start a thread. The future then stays
    // invalid, and InputTextures finds nothing read ahead.
    try {
        readAhead.decoded = std::async(std::launch::async, decodeTextureFiles, readAhead.requests);
    } catch (const std::system_error&) {
        // No thread to spare: the files are decoded when they are first used.
    }
}

void finishReadingInputTextures()
{
    InputReadAhead& readAhead = inputReadAhead();
    // wait() leaves the future valid, so the result is still there for get() in the InputTextures
    // constructor.
    if (readAhead.decoded.valid())
        readAhead.decoded.wait();
}

InputTextures::InputTextures()
{
    const std::vector<TextureFileRequest> requests = defaultInputRequests();
    std::vector<DecodedTextureFile> decoded;
    InputReadAhead& readAhead = inputReadAhead();
    // What was read ahead is used only for the files asked for now: the
    // folders may have been set again since.
    if (readAhead.decoded.valid()) {
        // get() makes the future invalid and rethrows any exception that decodeTextureFiles raised
        // on the background thread.
        std::vector<DecodedTextureFile> ahead = readAhead.decoded.get();
        // If customTexturesDirectory was set again between the start and now, the paths differ:
        // the decoded data is dropped and decoded is passed on empty.
        if (sameFiles(readAhead.requests, requests))
            decoded = std::move(ahead);
    }
    const std::vector<std::shared_ptr<TextureVK>> defaults = makeTexturesFromFiles(requests, std::move(decoded));
    background = defaults[0];
    lens = defaults[1];
    flare = defaults[2];
    flaremap = defaults[3];
    lensDirt = defaults[4];
    lensDirtDefocus = defaults[5];
    // Taken only after the six defaults exist, so any texture created afterwards carries a later
    // time.
    creationTime = currentTimeTicks();
}

std::vector<std::shared_ptr<TextureVK>> InputTextures::all() const
{
    return {background, lens, flare, flaremap, lensDirt, lensDirtDefocus};
}

std::shared_ptr<TextureVK>& InputTextures::texture(OverridableTextures which)
{
    switch (which) {
    case OverrideBackground:
        return background;
    case OverrideCamera:
        return lens;
    case OverrideFlare:
        return flare;
    case OverrideFlaremap:
        return flaremap;
    case OverrideLensDirtGenerator:
        return lensDirt;
    case OverrideLensDirtDefocus:
        return lensDirtDefocus;
    }
    // Reached only for a value outside the enumeration, since every case returns.
    sendMessage(Error, "Input Textures", "Unknown overridable texture: " + std::to_string(static_cast<int>(which)));
    return background;
}

std::shared_ptr<TextureVK>& GhostTextureMap::getGhostTexture(int id)
{
    auto entry = textures.find(id);
    if (entry != textures.end())
        return entry->second;
    sendMessage(Debug, "Ghost Textures", "A Ghost has no texture assigned yet. Created a new one.");
    // Example: a factor of 0.5 at 1920x1080 gives 960x540. The std::max calls keep a product that
    // truncates to 0 from asking for a zero-sized image.
    const float factor = precisionToFactor(pipelineParameterManager->ghosts->general->ghostsPrecision->value);
    const LinkedPair<int> resolution = pipelineParameterManager->projectResolution->value;
    const auto width = static_cast<int>(static_cast<float>(resolution.first) * factor);
    const auto height = static_cast<int>(static_cast<float>(resolution.second) * factor);
    std::shared_ptr<TextureVK> texture = makeTexture(static_cast<uint32_t>(std::max(width, 1)),
                                                     static_cast<uint32_t>(std::max(height, 1)), true,
                                                     preferredFormat());
    // A new image holds whatever its memory held; until the ghost is rendered
    // it is shown black. Nothing but brightness 0 of a known image is drawn.
    changeBrightness(getPlaceholderTextures().missingIcon, texture, 0.0f);
    // emplace returns an iterator to the new entry, and the reference it yields stays valid across
    // rehashing; only erasing the entry, as pruneGhostTextures does, ends it.
    return textures.emplace(id, std::move(texture)).first->second;
}

void GhostTextureMap::pruneGhostTextures()
{
    std::unordered_set<int> keep = keptGhostIds;
    for (const std::shared_ptr<Ghost>& ghost : pipelineParameterManager->ghosts->general->ghostsList->value.ghosts)
        keep.insert(ghost->getId());
    for (const std::shared_ptr<Ghost>& ghost : ghostTemplates)
        keep.insert(ghost->getId());
    for (const std::shared_ptr<GhostGroup>& group : ghostGroupTemplates)
        keep.insert(group->getId());
    // A reference obtained earlier from getGhostTexture for an erased id dangles after this line.
    std::erase_if(textures, [&keep](const auto& entry) { return !keep.contains(entry.first); });
}

StageOutputTextures& getStageOutputTextures()
{
    static auto& outputs = *new StageOutputTextures;
    return outputs;
}

InputTextures& getInputTextures()
{
    static auto& inputs = *new InputTextures;
    return inputs;
}

GhostTextureMap& getGhostTextureMap()
{
    static auto& map = *new GhostTextureMap;
    return map;
}

std::shared_ptr<TextureVK> getSelectedGhostTexture()
{
    const int selected = pipelineParameterManager->ghosts->general->currentlySelectedGhost->value;
    const GhostGroup& group = pipelineParameterManager->ghosts->general->ghostsList->value;
    // A negative index from a project file or a host control names no ghost.
    if (selected >= 0 && static_cast<size_t>(selected) < group.ghosts.size())
        return getGhostTextureMap().getGhostTexture(group.ghosts[static_cast<size_t>(selected)]->getId());
    sendMessage(Debug, "Get Output Texture", "Selected Ghost does not exist!");
    // The empty pointer is turned into the no-ghost image by outputSelectionToTexture.
    return nullptr;
}

std::shared_ptr<TextureVK> outputSelectionToTexture(int outputSelection)
{
    StageOutputTextures& outputs = getStageOutputTextures();
    switch (outputSelection) {
    // Background shows the input texture itself, since no stage output exists for it.
    case OutputBackground:
        return getInputTextures().background;
    case OutputCamera:
        return outputs.camera;
    case OutputFlare:
        return outputs.flare;
    case OutputFlaremap:
        // OutputFlaremap shows the flaremapSource slot, not the flaremap slot.
        return outputs.flaremapSource;
    case OutputGlow:
        return outputs.glow;
    case OutputLensDirtGenerator:
        return outputs.lensDirt;
    case OutputLensDirtKernel:
        return outputs.lensDirtKernel;
    case OutputLensDirtDefocus:
        return outputs.lensDirtDefocus;
    case OutputGhosts:
        // Even when the ghosts slot still holds an earlier render, the no-ghost image is shown
        // while generation is off or the ghost list is empty.
        if (pipelineParameterManager->ghosts->generateGhosts->value &&
            !pipelineParameterManager->ghosts->general->ghostsList->value.ghosts.empty())
            return outputs.ghosts;
        return getPlaceholderTextures().noGhostImage;
    case OutputSelectedGhost: {
        std::shared_ptr<TextureVK> selected = getSelectedGhostTexture();
        return selected ? selected : getPlaceholderTextures().noGhostImage;
    }
    case OutputComposite:
        return outputs.composite;
    default:
        sendMessage(Error, "Output Selection to Texture", "Unknown Output Selection!");
        // An unknown value falls back to the composite, so callers always get a texture.
        return outputs.composite;
    }
}
