#pragma once
// The textures of one resource directory, read once per process.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TextureVK;

class TextureFolder {
public:
    // `directory` is one of the path globals; it is read at load time, so a
    // folder may be made before the paths are set.
    TextureFolder(std::string name, const std::filesystem::path* directory, bool mipmapped);

    // Reads every regular file of the directory, sorted by path, as an 8-bit
    // texture. Later calls do nothing once a load succeeded; a missing or
    // unreadable directory is reported and tried again on the next call.
    void load();

    std::string name;
    std::vector<std::shared_ptr<TextureVK>> textures;
    bool loaded = false;

private:
    const std::filesystem::path* directory;
    bool mipmapped;
};

// The three folders, each loaded before its list is returned.
const std::vector<std::shared_ptr<TextureVK>>& getGuiBackgrounds();
const std::vector<std::shared_ptr<TextureVK>>& getLensTextures();
const std::vector<std::shared_ptr<TextureVK>>& getSmudgeTextures();
