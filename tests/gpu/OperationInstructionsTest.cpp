/*
 * Tests the checks and text forms of TextureOperationInstructions and
 * ComputeOperationInstructions. The fixture makes plain, mipmapped and failed textures and builds
 * records that pass every check. Each table row breaks one such record and expects exactly one
 * ErrorPopup titled after isValid, carrying the text of the first rule broken. Where a row breaks
 * several rules, its expectation fixes which check runs first. For rows marked as described, the
 * message is the fixed text followed by the broken record's toString, so the toString layout is
 * pinned separately in the last test.
 */
#include "OperationTestSupport.h"

#include "gpu/MeshSet.h"
#include "gpu/OperationInstructions.h"
#include "gpu/ShaderModuleVK.h"
#include "gpu/ShaderStorageBufferVK.h"
#include "gpu/VulkanCaches.h"

#include "shaders/EmbeddedShaders.h"

#include <functional>

namespace {

class OperationRecordTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        a = makeTexture(16, 16, false, VK_FORMAT_R8G8B8A8_UNORM);
        b = makeTexture(16, 16, false, VK_FORMAT_R8G8B8A8_UNORM);
        mipmapped = makeTexture(16, 16, true, VK_FORMAT_R8G8B8A8_UNORM);
        // A 0×0 texture comes out failed, which the failed-texture rows rely on. The messages are
        // cleared afterwards, so texture creation does not count against the single-message
        // checks.
        failedTexture = makeTexture(0, 0, false, VK_FORMAT_R8G8B8A8_UNORM);
        ASSERT_TRUE(failedTexture->isFailed());
        clearMessages();
    }

    // A record that passes every check.
    TextureOperationInstructions validTextureRecord() const
    {
        TextureOperationInstructions record;
        record.name = "Record Under Test";
        record.inputTextures = {a};
        record.outputTexture = b;
        // The two-triangle square from the shared set.
        record.mesh = getMeshSet().simpleSquare;
        record.vertexShader = getShaderModule(shaders::passThroughVert);
        record.fragmentShader = getShaderModule(shaders::copyFrag);
        return record;
    }

    ComputeOperationInstructions validComputeRecord() const
    {
        ComputeOperationInstructions record;
        record.name = "Compute Under Test";
        record.textures = {a, b};
        record.computeShader = getShaderModule(shaders::passThroughVert);
        // Pointer and size are given together; the "uniform size without data" row clears only the
        // pointer.
        record.uniformData = &uniformBytes;
        record.uniformDataSize = sizeof(uniformBytes);
        // The one non-zero group count, which the "no group count" row sets back to 0.
        record.groupCountX = 1;
        return record;
    }

public:
    // Read by the table rows that break a record.
    std::shared_ptr<TextureVK> a, b, mipmapped, failedTexture;
    // Two floats, 8 bytes, used as the uniform data that goes with the size.
    float uniformBytes[2] = {1.0f, 2.0f};
};

struct TextureCase {
    const char* label;
    std::function<void(TextureOperationInstructions&, OperationRecordTest&)> breakIt;
    std::string text;
    // When true, the expected message is the text followed by the record's toString.
    bool described; // the record's text form follows the literal
};

TEST_F(OperationRecordTest, ValidRecordsPassWithoutMessages)
{
    TextureOperationInstructions texture = validTextureRecord();
    EXPECT_TRUE(texture.isValid());
    // Uniform data without a size is accepted; so is one mipmapped input
    // when mipmaps are required.
    texture.fragmentUniformData = &uniformBytes;
    texture.inputTextures = {mipmapped};
    texture.requiresInputMipmaps = true;
    EXPECT_TRUE(texture.isValid());
    // The same texture twice is fine when allowed.
    texture.inputTextures = {mipmapped, mipmapped};
    texture.allowSameTextureTwice = true;
    EXPECT_TRUE(texture.isValid());

    ComputeOperationInstructions compute = validComputeRecord();
    EXPECT_TRUE(compute.isValid());
    compute.groupCountX = 0;
    compute.groupCountZ = 1; // one non-zero count is enough
    EXPECT_TRUE(compute.isValid());
    // No record that passes may leave a message.
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(OperationRecordTest, EveryTextureRefusalInItsOrder)
{
    // Each row breaks a valid record; where a row breaks several rules the
    // earlier rule must win.
    const std::vector<TextureCase> cases = {
        {"both outputs, nothing else",
         [](auto& r, auto& t) {
             // A default record has no inputs, mesh or shaders, so the first rule it meets is the
             // one about both outputs.
             r = TextureOperationInstructions();
             r.outputTexture = t.b;
             r.preInitOutputTexture = t.a.get();
         },
         "Both default and pre-init output textures are given! ", true},
        {"both input kinds", [](auto& r, auto& t) { r.preInitInputTextures = {t.mipmapped.get()}; },
         "Both default and pre-init input textures are given! ", true},
        {"no output", [](auto& r, auto&) { r.outputTexture.reset(); }, "No output texture given! ", true},
        {"output among inputs, even when twice is allowed",
         [](auto& r, auto& t) {
             r.inputTextures = {t.a, t.b};
             // Allowing the same texture twice does not excuse the output appearing among the
             // inputs.
             r.allowSameTextureTwice = true;
         },
         "Output texture is among the input textures! ", true},
        {"empty input and empty shared output",
         [](auto& r, auto& t) {
             r.outputTexture.reset();
             r.preInitOutputTexture = t.b.get();
             // The shared output is null and so is an input; the two compare equal, and the output
             // rule fires before the null-input rule is reached.
             r.inputTextures = {nullptr};
         },
         "Output texture is among the input textures! ", true},
        {"plain output named as a shared input",
         [](auto& r, auto& t) {
             r.outputTexture.reset();
             // The pre-init output is the object behind input a, so it counts as being among the
             // inputs.
             r.preInitOutputTexture = t.a.get();
         },
         "Output texture is among the input textures! ", true},
        {"pre-init output among pre-init inputs",
         [](auto& r, auto& t) {
             r.inputTextures.clear();
             r.preInitInputTextures = {t.a.get(), t.b.get()};
             r.outputTexture.reset();
             r.preInitOutputTexture = t.b.get();
         },
         "Pre-Init Output texture is among the Pre-Init input textures! ", true},
        {"null pre-init input with a shared output",
         [](auto& r, auto&) {
             r.inputTextures.clear();
             // The valid record leaves the pre-init output unset, so a null pre-init input matches
             // it.
             r.preInitInputTextures = {nullptr};
         },
         "Pre-Init Output texture is among the Pre-Init input textures! ", true},
        {"input without mipmaps", [](auto& r, auto&) { r.requiresInputMipmaps = true; },
         "Input texture does not have mipmaps! ", true},
        {"pre-init input without mipmaps",
         [](auto& r, auto& t) {
             r.inputTextures.clear();
             r.preInitInputTextures = {t.mipmapped.get(), t.a.get()};
             // The first pre-init input has mipmaps and the second, a, does not, so the scan must
             // reach past the first.
             r.requiresInputMipmaps = true;
         },
         "Pre-Init Input texture does not have mipmaps! ", true},
        {"same input twice", [](auto& r, auto& t) { r.inputTextures = {t.a, t.mipmapped, t.a}; },
         "Same input texture is given twice! ", true},
        {"same pre-init input twice",
         [](auto& r, auto& t) {
             r.inputTextures.clear();
             r.preInitInputTextures = {t.a.get(), t.a.get()};
         },
         "Same pre-init input texture is given twice! ", true},
        {"empty input", [](auto& r, auto& t) { r.inputTextures = {t.a, nullptr}; }, "Input texture is nullptr!",
         false},
        {"empty input passes the mipmap check first",
         [](auto& r, auto& t) {
             r.inputTextures = {t.mipmapped, nullptr};
             // mipmapped passes the mipmap check, and the null after it is reported as null rather
             // than as lacking mipmaps.
             r.requiresInputMipmaps = true;
         },
         "Input texture is nullptr!", false},
        {"failed input before a later empty one",
         [](auto& r, auto& t) { r.inputTextures = {t.failedTexture, nullptr}; },
         "Cant execute texture operation with failed input texture!", false},
        {"null pre-init input",
         [](auto& r, auto& t) {
             r.inputTextures.clear();
             r.preInitInputTextures = {t.a.get(), nullptr};
             r.outputTexture.reset();
             r.preInitOutputTexture = t.b.get();
         },
         "Pre-Init Input texture is nullptr!", false},
        {"failed pre-init input",
         [](auto& r, auto& t) {
             r.inputTextures.clear();
             r.preInitInputTextures = {t.failedTexture.get()};
         },
         "Cant execute texture operation with failed pre-init input texture!", false},
        {"failed output", [](auto& r, auto& t) { r.outputTexture = t.failedTexture; },
         "Cant execute texture operation with failed output texture!", false},
        {"failed pre-init output",
         [](auto& r, auto& t) {
             r.outputTexture.reset();
             r.preInitOutputTexture = t.failedTexture.get();
         },
         "Cant execute texture operation with failed pre-init output texture!", false},
        {"no mesh", [](auto& r, auto&) { r.mesh.reset(); }, "Mesh is not given! ", true},
        {"no vertex shader", [](auto& r, auto&) { r.vertexShader.reset(); }, "VertexVK Shader is not given! ", true},
        {"no fragment shader", [](auto& r, auto&) { r.fragmentShader.reset(); }, "Fragment Shader is not given! ",
         true},
        {"vertex uniform size without data", [](auto& r, auto&) { r.vertexUniformDataSize = 8; },
         "VertexVK Shader Uniform Data Size is given but data is not! ", true},
        {"fragment uniform size without data", [](auto& r, auto&) { r.fragmentUniformDataSize = 8; },
         "Fragment Shader Uniform Data Size is given but data is not! ", true},
    };

    // Each row starts from a fresh valid record and an empty list, so the single message seen is
    // that row's own.
    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.label);
        clearMessages();
        TextureOperationInstructions record = validTextureRecord();
        c.breakIt(record, *this);
        EXPECT_FALSE(record.isValid());
        auto texts = messagesTitled("TextureOperationInstructions::isValid()");
        ASSERT_EQ(texts.size(), 1u);
        // The broken record's own toString is used, so the expected text follows whatever the row
        // changed.
        EXPECT_EQ(texts[0], c.described ? c.text + record.toString() : c.text);
        EXPECT_EQ(getMessages()[0]->getLevel(), ErrorPopup);
    }
}

TEST_F(OperationRecordTest, EveryComputeRefusalInItsOrder)
{
    struct ComputeCase {
        const char* label;
        std::function<void(ComputeOperationInstructions&, OperationRecordTest&)> breakIt;
        const char* text;
    };
    const std::vector<ComputeCase> cases = {
        {"default record", [](auto& r, auto&) { r = ComputeOperationInstructions(); },
         "No textures provided for compute operation!"},
        {"empty texture before a failed one", [](auto& r, auto& t) { r.textures = {t.a, nullptr, t.failedTexture}; },
         "Texture is nullptr!"},
        {"failed texture before an empty one", [](auto& r, auto& t) { r.textures = {t.failedTexture, nullptr}; },
         "Cant execute compute operation with failed texture."},
        {"same texture twice", [](auto& r, auto& t) { r.textures = {t.a, t.b, t.a}; }, "Textures are the same!"},
        {"no shader", [](auto& r, auto&) { r.computeShader.reset(); },
         "No compute shader provided for compute operation!"},
        {"uniform size without data", [](auto& r, auto&) { r.uniformData = nullptr; },
         "Uniform data size is given, but no uniform data is provided!"},
        {"no group count", [](auto& r, auto&) { r.groupCountX = 0; }, "Group count is not set for compute operation!"},
        {"negative group count", [](auto& r, auto&) { r.groupCountY = -1; },
         "Group count is negative for compute operation!"},
        {"push constants of odd size",
         [](auto& r, auto& t) {
             r.pushConstantData = &t.uniformBytes;
             // Real data with a 3-byte size, so only the multiple-of-4 rule fails.
             r.pushConstantDataSize = 3;
         },
         "Push constant data size is not a multiple of 4!"},
        {"empty texture to clear", [](auto& r, auto&) { r.texturesToClear = {nullptr}; },
         "Texture to clear is nullptr!"},
        {"failed texture to clear", [](auto& r, auto& t) { r.texturesToClear = {t.failedTexture}; },
         "Cant clear a failed texture."},
    };
    for (const ComputeCase& c : cases) {
        SCOPED_TRACE(c.label);
        clearMessages();
        ComputeOperationInstructions record = validComputeRecord();
        c.breakIt(record, *this);
        EXPECT_FALSE(record.isValid());
        auto texts = messagesTitled("ComputeOperationInstructions::isValid()");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.text);
        EXPECT_EQ(getMessages()[0]->getLevel(), ErrorPopup);
    }
}

TEST_F(OperationRecordTest, TextFormsListTheirFieldsLineByLine)
{
    TextureOperationInstructions texture;
    EXPECT_EQ(texture.toString(), "Texture Operation Instructions: \n"
                                  "Operation Name: Untitled Texture Operation\n"
                                  "Number of input Textures: 0\n"
                                  "Output Texture: nullptr\n"
                                  "Mesh: nullptr\n"
                                  "VertexVK Shader: nullptr\n"
                                  "Fragment Shader: nullptr\n"
                                  "VertexVK Shader Uniform Data: nullptr\n"
                                  "VertexVK Shader Uniform Data Size: 0\n"
                                  "Fragment Shader Uniform Data: nullptr\n"
                                  "Fragment Shader Uniform Data Size: 0\n"
                                  "Requires Input Mipmaps: false\n"
                                  "Allow Same Texture Twice: false\n");
    EXPECT_FALSE(texture.isValid());
    // A default record fails on its missing output, and its message ends with the same text as
    // toString.
    EXPECT_EQ(getMessages().back()->getText(), "No output texture given! " + texture.toString());

    // Pre-init inputs and outputs are not counted or named.
    texture = validTextureRecord();
    texture.inputTextures = {a, mipmapped};
    texture.fragmentUniformData = &uniformBytes;
    // Data and a size of 8 both appear in the text form.
    texture.fragmentUniformDataSize = 8;
    texture.requiresInputMipmaps = true;
    EXPECT_EQ(texture.toString(), "Texture Operation Instructions: \n"
                                  "Operation Name: Record Under Test\n"
                                  "Number of input Textures: 2\n"
                                  "Output Texture: given\n"
                                  "Mesh: given\n"
                                  "VertexVK Shader: given\n"
                                  "Fragment Shader: given\n"
                                  "VertexVK Shader Uniform Data: nullptr\n"
                                  "VertexVK Shader Uniform Data Size: 0\n"
                                  "Fragment Shader Uniform Data: given\n"
                                  "Fragment Shader Uniform Data Size: 8\n"
                                  "Requires Input Mipmaps: true\n"
                                  "Allow Same Texture Twice: false\n");

    ComputeOperationInstructions compute;
    compute.groupCountX = -2;
    compute.groupCountZ = 7;
    compute.allowSameTextureTwice = true;
    // Group counts are printed as given, negative ones included, and the flag prints as 1, unlike
    // the texture form's true/false.
    EXPECT_EQ(compute.toString(), "Compute Operation Instructions:\n"
                                  "Operation name: Untitled Compute Operation\n"
                                  "Number of textures: 0\n"
                                  "Compute shader: nullptr\n"
                                  "Uniform data size: 0\n"
                                  "Uniform data: nullptr\n"
                                  "Group count: -2, 0, 7\n"
                                  "Allow same texture twice: 1\n");
}

} // namespace
