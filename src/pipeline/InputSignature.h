#pragma once
// The exact inputs a reusable result was made from. A stage that finds the
// signature of its inputs equal to the one its kept result was made from
// skips the work and publishes the kept result.
//
// Values are kept as their bytes, tagged by kind, and compared whole, so two
// signatures are equal only when every input is bit for bit the same (a
// changed NaN payload or -0 for +0 counts as a change). A signature that
// depends on a texture other code may rewrite in place (the replaceable
// input textures) is marked changing and never equals anything.

#include "core/Color.h"
#include "parameters/LinkedPair.h"
#include "parameters/ParameterVariant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <vulkan/vulkan.h>

class Ghost;
class ParameterManager;
class TextureVK;

class InputSignature {
public:
    InputSignature& add(int32_t value);
    InputSignature& add(uint32_t value);
    InputSignature& add(uint64_t value);
    InputSignature& add(float value);
    InputSignature& add(bool value);
    InputSignature& add(std::string_view text);
    InputSignature& add(const char* text) { return add(std::string_view(text)); }
    InputSignature& add(const Color& color);
    InputSignature& add(const LinkedPair<int>& pair);
    InputSignature& add(const LinkedPair<float>& pair);
    // Another signature as one input; its being changing carries over.
    InputSignature& add(const InputSignature& other);

    // Every parameter of the group and of its nested groups, with its name.
    InputSignature& addParameters(const ParameterManager& group);
    InputSignature& addParameters(const std::vector<ParameterVariant>& parameters);
    InputSignature& addParameter(const ParameterVariant& parameter);
    // All of the ghost's parameters and its id.
    InputSignature& addGhost(const Ghost& ghost);

    // A texture that is never rewritten once loaded (a folder image, an
    // icon): its id, size, format and mip count. An empty pointer counts too.
    InputSignature& addLoadedTexture(const std::shared_ptr<TextureVK>& texture);
    // The size, format and mip count of a texture, without its contents.
    InputSignature& addTextureShape(const std::shared_ptr<TextureVK>& texture);
    InputSignature& addFormat(VkFormat format);

    // The inputs include something that may change unseen.
    InputSignature& markChanging();
    bool isChanging() const { return changing; }

    // False whenever either side is changing.
    bool matches(const InputSignature& other) const;

private:
    void put(char kind, const void* data, size_t size);

    std::string bytes;
    bool changing = false;
};

// The signature a set of kept textures was made from. Holds only while the
// very same texture objects are kept and no forgetReusedResults() came
// between.
class ReusedResult {
public:
    bool holds(const InputSignature& signature, const std::vector<std::shared_ptr<TextureVK>>& textures) const;
    void remember(const InputSignature& signature, const std::vector<std::shared_ptr<TextureVK>>& textures);
    void forget();

private:
    InputSignature signature;
    std::vector<int> textureIds;
    uint64_t generation = 0;
    bool valid = false;
};

// Every kept result is made afresh by the next run (and the kept kernel
// spectra are dropped): for comparisons against a run without reuse.
void forgetReusedResults();
// Counts forgetReusedResults() calls; kept results from an older count are void.
uint64_t reusedResultsGeneration();
