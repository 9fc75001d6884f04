/*
 * Checks texture- and compute-operation records before they run and renders them as text for the
 * error popups. Each isValid runs its checks in a fixed order, sends one ErrorPopup for the first
 * that fails and returns false, so one problem is reported per call; the texture checks append the
 * record's toString to most messages. Helpers in the unnamed namespace treat the shared and
 * plain-pointer texture lists alike.
 */
#include "gpu/OperationInstructions.h"

#include "core/Messages.h"
#include "gpu/TextureVK.h"

#include <algorithm>

namespace {

// Spells out only whether a pointer is set, nothing of the object it points to.
const char* givenOrNull(bool given) { return given ? "given" : "nullptr"; }

// Compares every pair once, so n entries take n(n-1)/2 comparisons; fewer than two entries give
// false, and two null entries count as a duplicate.
template <typename T> bool hasDuplicate(const std::vector<T>& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (list[i] == list[j])
                return true;
    return false;
}

// The two overloads let anyWithoutMipmaps take either the shared or the plain-pointer list.
TextureVK* rawPointer(TextureVK* texture) { return texture; }
TextureVK* rawPointer(const std::shared_ptr<TextureVK>& texture) { return texture.get(); }

// Null entries are skipped here, as the null check comes later in isValid; a texture with one mip
// level counts as without mipmaps.
template <typename T> bool anyWithoutMipmaps(const std::vector<T>& list)
{
    return std::any_of(list.begin(), list.end(), [](const T& texture) {
        TextureVK* t = rawPointer(texture);
        return t && t->getMipLevels() == 1;
    });
}

} // namespace

// Prefers the shared output; isValid refuses a record that gives both or neither.
TextureVK* TextureOperationInstructions::getOutput() const
{
    return outputTexture ? outputTexture.get() : preInitOutputTexture;
}

bool TextureOperationInstructions::isValid() const
{
    const std::string title = "TextureOperationInstructions::isValid()";
    auto refuse = [&](const std::string& text) {
        sendMessage(ErrorPopup, title, text);
        return false;
    };
    // Adds the record's description to the popup; the per-texture checks below use refuse alone.
    auto refuseDescribed = [&](const std::string& text) { return refuse(text + toString()); };

    // Inputs are given either as shared or as pre-init pointers, and so is the output, never both
    // kinds for one; input and output may use different kinds, which the overlap checks below
    // account for.
    if (outputTexture && preInitOutputTexture)
        return refuseDescribed("Both default and pre-init output textures are given! ");
    if (!inputTextures.empty() && !preInitInputTextures.empty())
        return refuseDescribed("Both default and pre-init input textures are given! ");
    if (!outputTexture && !preInitOutputTexture)
        return refuseDescribed("No output texture given! ");
    // A texture sampled while it is drawn into gives undefined results, also
    // when the record names it once as a shared and once as a plain pointer.
    for (const auto& input : inputTextures)
        if (input == outputTexture || (input && input.get() == preInitOutputTexture))
            return refuseDescribed("Output texture is among the input textures! ");
    for (TextureVK* input : preInitInputTextures)
        if (input == preInitOutputTexture || (input && input == outputTexture.get()))
            return refuseDescribed("Pre-Init Output texture is among the Pre-Init input textures! ");
    // Mipmaps are checked only when the record asks for them, for either input list.
    if (requiresInputMipmaps && anyWithoutMipmaps(inputTextures))
        return refuseDescribed("Input texture does not have mipmaps! ");
    if (requiresInputMipmaps && anyWithoutMipmaps(preInitInputTextures))
        return refuseDescribed("Pre-Init Input texture does not have mipmaps! ");
    // Since this runs before the null checks, with allowSameTextureTwice false two null inputs are
    // reported as given twice rather than as nullptr.
    if (!allowSameTextureTwice && hasDuplicate(inputTextures))
        return refuseDescribed("Same input texture is given twice! ");
    if (!allowSameTextureTwice && hasDuplicate(preInitInputTextures))
        return refuseDescribed("Same pre-init input texture is given twice! ");
    for (const auto& input : inputTextures) {
        if (!input)
            return refuse("Input texture is nullptr!");
        if (input->isFailed())
            return refuse("Cant execute texture operation with failed input texture!");
    }
    for (TextureVK* input : preInitInputTextures) {
        if (!input)
            return refuse("Pre-Init Input texture is nullptr!");
        if (input->isFailed())
            return refuse("Cant execute texture operation with failed pre-init input texture!");
    }
    if (outputTexture && outputTexture->isFailed())
        return refuse("Cant execute texture operation with failed output texture!");
    if (preInitOutputTexture && preInitOutputTexture->isFailed())
        return refuse("Cant execute texture operation with failed pre-init output texture!");
    if (!mesh)
        return refuseDescribed("Mesh is not given! ");
    if (!vertexShader)
        return refuseDescribed("VertexVK Shader is not given! ");
    if (!fragmentShader)
        return refuseDescribed("Fragment Shader is not given! ");
    // A size without data is refused; data with size 0 passes.
    if (vertexUniformDataSize != 0 && !vertexUniformData)
        return refuseDescribed("VertexVK Shader Uniform Data Size is given but data is not! ");
    if (fragmentUniformDataSize != 0 && !fragmentUniformData)
        return refuseDescribed("Fragment Shader Uniform Data Size is given but data is not! ");
    return true;
}

// Describes only the shared-pointer output and input count; pre-init textures do not appear.
std::string TextureOperationInstructions::toString() const
{
    std::string text = "Texture Operation Instructions: \n";
    text += "Operation Name: " + name + "\n";
    text += "Number of input Textures: " + std::to_string(inputTextures.size()) + "\n";
    text += std::string("Output Texture: ") + givenOrNull(outputTexture != nullptr) + "\n";
    text += std::string("Mesh: ") + givenOrNull(mesh != nullptr) + "\n";
    text += std::string("VertexVK Shader: ") + givenOrNull(vertexShader != nullptr) + "\n";
    text += std::string("Fragment Shader: ") + givenOrNull(fragmentShader != nullptr) + "\n";
    text += std::string("VertexVK Shader Uniform Data: ") + givenOrNull(vertexUniformData != nullptr) + "\n";
    text += "VertexVK Shader Uniform Data Size: " + std::to_string(vertexUniformDataSize) + "\n";
    text += std::string("Fragment Shader Uniform Data: ") + givenOrNull(fragmentUniformData != nullptr) + "\n";
    text += "Fragment Shader Uniform Data Size: " + std::to_string(fragmentUniformDataSize) + "\n";
    text += std::string("Requires Input Mipmaps: ") + (requiresInputMipmaps ? "true" : "false") + "\n";
    text += std::string("Allow Same Texture Twice: ") + (allowSameTextureTwice ? "true" : "false") + "\n";
    return text;
}

// Unlike the texture checks, these messages carry no description of the record.
bool ComputeOperationInstructions::isValid() const
{
    auto refuse = [](const char* text) {
        sendMessage(ErrorPopup, "ComputeOperationInstructions::isValid()", text);
        return false;
    };

    // An empty texture list is refused before anything else is looked at.
    if (textures.empty())
        return refuse("No textures provided for compute operation!");
    for (const auto& texture : textures) {
        if (!texture)
            return refuse("Texture is nullptr!");
        if (texture->isFailed())
            return refuse("Cant execute compute operation with failed texture.");
    }
    // Here nulls are checked first, so a null texture is reported as nullptr and not as a
    // duplicate.
    if (!allowSameTextureTwice && hasDuplicate(textures))
        return refuse("Textures are the same!");
    if (!computeShader)
        return refuse("No compute shader provided for compute operation!");
    if (uniformDataSize != 0 && !uniformData)
        return refuse("Uniform data size is given, but no uniform data is provided!");
    // Only all three zero is refused here; a count such as (8, 0, 1) passes.
    if (groupCountX == 0 && groupCountY == 0 && groupCountZ == 0)
        return refuse("Group count is not set for compute operation!");
    // A negative count would turn into a dispatch of billions of groups.
    if (groupCountX < 0 || groupCountY < 0 || groupCountZ < 0)
        return refuse("Group count is negative for compute operation!");
    // Vulkan pushes whole 32-bit words only.
    if (pushConstantData && pushConstantDataSize % 4 != 0)
        return refuse("Push constant data size is not a multiple of 4!");
    // Textures to clear are checked for null and failure only; duplicates among them, or with
    // textures, are not refused.
    for (const auto& texture : texturesToClear) {
        if (!texture)
            return refuse("Texture to clear is nullptr!");
        if (texture->isFailed())
            return refuse("Cant clear a failed texture.");
    }
    return true;
}

// Leaves out the push constant data and the textures to clear.
std::string ComputeOperationInstructions::toString() const
{
    std::string text = "Compute Operation Instructions:\n";
    text += "Operation name: " + name + "\n";
    text += "Number of textures: " + std::to_string(textures.size()) + "\n";
    text += std::string("Compute shader: ") + givenOrNull(computeShader != nullptr) + "\n";
    text += "Uniform data size: " + std::to_string(uniformDataSize) + "\n";
    text += std::string("Uniform data: ") + givenOrNull(uniformData != nullptr) + "\n";
    text += "Group count: " + std::to_string(groupCountX) + ", " + std::to_string(groupCountY) + ", " +
            std::to_string(groupCountZ) + "\n";
    text += std::string("Allow same texture twice: ") + (allowSameTextureTwice ? "1" : "0") + "\n";
    return text;
}
