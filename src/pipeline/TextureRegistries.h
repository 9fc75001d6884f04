#pragma once
// The three registries through which textures pass between the stages, the
// interface and the hosts: the stage outputs, the replaceable input textures
// and the rendered ghost textures.

#include "parameters/OverridableTextures.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TextureVK;

// The result of each stage. A slot shares the stage's own render target, so
// publishing copies a pointer, never pixels. Copyable member by member.
struct StageOutputTextures {
    // Every slot starts as the missing-texture icon.
    StageOutputTextures();

    std::shared_ptr<TextureVK> lensMask;
    std::shared_ptr<TextureVK> camera;
    std::shared_ptr<TextureVK> colorPalette;
    std::shared_ptr<TextureVK> flare;
    std::shared_ptr<TextureVK> flaremapSource;
    std::shared_ptr<TextureVK> flaremap;
    std::shared_ptr<TextureVK> glow;
    std::shared_ptr<TextureVK> lensDirt;
    std::shared_ptr<TextureVK> lensDirtKernel;
    std::shared_ptr<TextureVK> lensDirtDefocus;
    std::shared_ptr<TextureVK> ghostKernel;
    std::shared_ptr<TextureVK> ghostFlaremap;
    std::shared_ptr<TextureVK> ghosts;
    std::shared_ptr<TextureVK> composite;
};

// The six textures a user may replace; they start as the default images of
// the custom-textures directory.
struct InputTextures {
    // Loads the six defaults, then takes the creation time: a texture made
    // later has replaced its default.
    InputTextures();

    std::vector<std::shared_ptr<TextureVK>> all() const;
    // The member of one value of OverridableTextures (background for a value
    // outside the enumeration, after an Error message).
    std::shared_ptr<TextureVK>& texture(OverridableTextures which);

    int64_t creationTime = 0;
    std::shared_ptr<TextureVK> background;
    std::shared_ptr<TextureVK> lens;
    std::shared_ptr<TextureVK> flare;
    std::shared_ptr<TextureVK> flaremap;
    std::shared_ptr<TextureVK> lensDirt;
    std::shared_ptr<TextureVK> lensDirtDefocus;
};

// The texture of every ghost, and the preview of every ghost or ghost-group
// template, by the object's id (ghosts and groups share one id counter).
class GhostTextureMap {
public:
    // The entry of the id, made at the ghost precision of the project
    // resolution when missing. Callers may replace the texture in place.
    std::shared_ptr<TextureVK>& getGhostTexture(int id);

    // Drops the entries of objects that are neither a ghost of the current
    // group, a ghost or ghost-group template, nor one of keptGhostIds.
    void pruneGhostTextures();

    std::unordered_map<int, std::shared_ptr<TextureVK>> textures;
    // Ghosts of groups a higher floor holds besides the current one (the
    // plug-in's groups of effects rendering in turn), whose textures stay.
    std::unordered_set<int> keptGhostIds;
};

StageOutputTextures& getStageOutputTextures();
InputTextures& getInputTextures();
// Starts decoding the six default input images on threads of their own, so
// that the first getInputTextures() only uploads them; once per process.
void startReadingInputTextures();
// Waits for those decodes, if they run; what they made stays for the first
// getInputTextures().
void finishReadingInputTextures();
GhostTextureMap& getGhostTextureMap();

// The texture of the ghost at "Currently Selected Ghost" of "Ghosts List", or
// an empty pointer when that index holds no ghost.
std::shared_ptr<TextureVK> getSelectedGhostTexture();

// The texture that shows one value of "Output Selection".
std::shared_ptr<TextureVK> outputSelectionToTexture(int outputSelection);
