#pragma once
// The records that describe one GPU operation before it runs: a texture
// operation (one mesh drawn into one output texture) or a compute operation
// (one dispatch over storage images). The named operations fill them, the
// executions validate them and the caches build their keys from them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TextureVK;
class MeshVK;
class ShaderModuleVK;
class ShaderStorageBufferVK;

class TextureOperationInstructions {
public:
    TextureOperationInstructions() = default;
    ~TextureOperationInstructions() = default;

    // Reports the first reason the record cannot be executed.
    bool isValid() const;
    std::string toString() const;

    // The texture drawn into: the shared one when set, else the plain pointer.
    TextureVK* getOutput() const;

    std::string name = "Untitled Texture Operation";
    std::vector<std::shared_ptr<TextureVK>> inputTextures;
    // Plain pointers let a texture run a transfer on itself while it is being
    // constructed, when no shared pointer to it exists yet.
    std::vector<TextureVK*> preInitInputTextures;
    bool requiresInputMipmaps = false;
    std::shared_ptr<TextureVK> outputTexture;
    TextureVK* preInitOutputTexture = nullptr;
    std::shared_ptr<MeshVK> mesh;
    std::shared_ptr<ShaderModuleVK> vertexShader;
    std::shared_ptr<ShaderModuleVK> fragmentShader;
    const void* vertexUniformData = nullptr;
    uint32_t vertexUniformDataSize = 0;
    const void* fragmentUniformData = nullptr;
    uint32_t fragmentUniformDataSize = 0;
    bool clearOutput = false;
    bool allowSameTextureTwice = false;
    bool additiveBlending = false;
};

class ComputeOperationInstructions {
public:
    ComputeOperationInstructions() = default;
    ~ComputeOperationInstructions() = default;

    bool isValid() const;
    std::string toString() const;

    std::string name = "Untitled Compute Operation";
    std::vector<std::shared_ptr<TextureVK>> textures;
    std::vector<std::shared_ptr<TextureVK>> texturesToClear;
    std::shared_ptr<ShaderModuleVK> computeShader;
    const void* uniformData = nullptr;
    uint32_t uniformDataSize = 0;
    const void* pushConstantData = nullptr;
    uint32_t pushConstantDataSize = 0;
    int groupCountX = 0;
    int groupCountY = 0;
    int groupCountZ = 0;
    std::shared_ptr<ShaderStorageBufferVK> storageBuffer;
    bool allowSameTextureTwice = false;
};
