/*
 * Builds InputSignatures as byte strings. Each added value is written as a one-character kind tag
 * followed by its raw bytes, so two signatures match only when the same kinds and bytes were added
 * in the same order. Strings and nested signatures carry a length first, which keeps neighbouring
 * entries from running together. ReusedResult pairs a stored signature with the ids of the
 * textures it produced. It holds only while the signature matches, every texture is present,
 * unfailed and has the same id, and no global forget has happened since it was remembered.
 */
#include "pipeline/InputSignature.h"

#include "gpu/TextureVK.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManager.h"

#include <cstring>
#include <type_traits>

namespace {

// forgetReusedResults raises this generation count, which invalidates every ReusedResult
// remembered earlier without visiting any of them.
uint64_t forgetCount = 0;

} // namespace

void InputSignature::put(char kind, const void* data, size_t size)
{
    // The kind tag keeps, for example, an int32 and a float with equal bits apart.
    bytes.push_back(kind);
    bytes.append(static_cast<const char*>(data), size);
}

InputSignature& InputSignature::add(int32_t value)
{
    put('i', &value, sizeof(value));
    return *this;
}

InputSignature& InputSignature::add(uint32_t value)
{
    put('u', &value, sizeof(value));
    return *this;
}

InputSignature& InputSignature::add(uint64_t value)
{
    put('l', &value, sizeof(value));
    return *this;
}

InputSignature& InputSignature::add(float value)
{
    // The bits, not the value: NaN equals itself here, and -0 is not +0.
    put('f', &value, sizeof(value));
    return *this;
}

InputSignature& InputSignature::add(bool value)
{
    // The value is stored as exactly one byte, 0 or 1.
    const char byte = value ? 1 : 0;
    put('b', &byte, 1);
    return *this;
}

InputSignature& InputSignature::add(std::string_view text)
{
    // The length prefix keeps "ab" then "c" distinct from "a" then "bc".
    const uint64_t length = text.size();
    put('s', &length, sizeof(length));
    bytes.append(text);
    return *this;
}

InputSignature& InputSignature::add(const Color& color)
{
    return add(color.red).add(color.green).add(color.blue).add(color.alpha);
}

InputSignature& InputSignature::add(const LinkedPair<int>& pair)
{
    return add(static_cast<int32_t>(pair.first)).add(static_cast<int32_t>(pair.second)).add(pair.connected);
}

InputSignature& InputSignature::add(const LinkedPair<float>& pair)
{
    return add(pair.first).add(pair.second).add(pair.connected);
}

InputSignature& InputSignature::add(const InputSignature& other)
{
    const uint64_t length = other.bytes.size();
    // The nested bytes are wrapped with their length. The changing flag carries over, so any
    // changing part keeps the whole from ever matching.
    put('g', &length, sizeof(length));
    bytes.append(other.bytes);
    changing = changing || other.changing;
    return *this;
}

InputSignature& InputSignature::addParameter(const ParameterVariant& parameter)
{
    // The variant's alternative index goes first, so equal values held by different parameter
    // types differ.
    add(static_cast<int32_t>(parameter.index()));
    std::visit(
        [this](const auto& pointer) {
            if (!pointer) {
                // A missing parameter writes a marker, so the entries after it still line up.
                add("no parameter");
                return;
            }
            add(std::string_view(pointer->name));
            using Value = std::decay_t<decltype(pointer->value)>;
            const Value& value = pointer->value;
            if constexpr (std::is_same_v<Value, std::string> || std::is_same_v<Value, Color> ||
                          std::is_same_v<Value, LinkedPair<int>> || std::is_same_v<Value, LinkedPair<float>> ||
                          std::is_same_v<Value, float> || std::is_same_v<Value, bool>) {
                add(value);
            } else if constexpr (std::is_same_v<Value, int>) {
                add(static_cast<int32_t>(value));
            } else if constexpr (std::is_same_v<Value, GhostGroup>) {
                // A ghost group adds its id, name, count and every ghost's parameters, so editing
                // any ghost in the list changes the signature.
                add(static_cast<int32_t>(value.getId()));
                add(std::string_view(value.getName()));
                add(static_cast<uint64_t>(value.ghosts.size()));
                for (const std::shared_ptr<Ghost>& ghost : value.ghosts) {
                    if (ghost)
                        addGhost(*ghost);
                    else
                        add("no ghost");
                }
            } else {
                // Any other value type must be an enum; anything else fails at compile time
                // instead of being silently left out.
                static_assert(std::is_enum_v<Value>, "a parameter type without a signature");
                add(static_cast<int32_t>(value));
            }
        },
        parameter);
    return *this;
}

InputSignature& InputSignature::addParameters(const std::vector<ParameterVariant>& parameters)
{
    add(static_cast<uint64_t>(parameters.size()));
    for (const ParameterVariant& parameter : parameters)
        addParameter(parameter);
    return *this;
}

InputSignature& InputSignature::addParameters(const ParameterManager& group)
{
    // The group name goes first, so two groups with identical parameters still differ.
    add(std::string_view(group.name));
    return addParameters(group.collectParameters());
}

InputSignature& InputSignature::addGhost(const Ghost& ghost)
{
    add(static_cast<int32_t>(ghost.getId()));
    return addParameters(ghost.parameters);
}

InputSignature& InputSignature::addLoadedTexture(const std::shared_ptr<TextureVK>& texture)
{
    if (!texture)
        return add("no texture");
    // The id and failure state tell apart two loaded textures of the same shape.
    add(static_cast<int32_t>(texture->getId()));
    add(texture->isFailed());
    return addTextureShape(texture);
}

InputSignature& InputSignature::addTextureShape(const std::shared_ptr<TextureVK>& texture)
{
    if (!texture)
        return add("no texture");
    return add(texture->getWidth()).add(texture->getHeight()).add(texture->getMipLevels()).addFormat(
        texture->getFormat());
}

InputSignature& InputSignature::addFormat(VkFormat format)
{
    return add(static_cast<int32_t>(format));
}

InputSignature& InputSignature::markChanging()
{
    changing = true;
    return *this;
}

bool InputSignature::matches(const InputSignature& other) const
{
    // A changing signature matches nothing, not even itself.
    return !changing && !other.changing && bytes == other.bytes;
}

bool ReusedResult::holds(const InputSignature& wanted, const std::vector<std::shared_ptr<TextureVK>>& textures) const
{
    // The cheap checks come first: validity, generation, count, then the byte comparison. After
    // that each texture must be present, unfailed and carry the remembered id.
    if (!valid || generation != forgetCount || textures.size() != textureIds.size() || !signature.matches(wanted))
        return false;
    for (size_t i = 0; i < textures.size(); ++i)
        if (!textures[i] || textures[i]->isFailed() || textures[i]->getId() != textureIds[i])
            return false;
    return true;
}

void ReusedResult::remember(const InputSignature& made, const std::vector<std::shared_ptr<TextureVK>>& textures)
{
    signature = made;
    textureIds.clear();
    for (const auto& texture : textures)
        textureIds.push_back(texture ? texture->getId() : -1);
    generation = forgetCount;
    valid = true;
}

void ReusedResult::forget()
{
    // Only the flag is cleared; the stored signature and ids stay until the next remember.
    valid = false;
}

void forgetReusedResults()
{
    ++forgetCount;
}

uint64_t reusedResultsGeneration()
{
    return forgetCount;
}
