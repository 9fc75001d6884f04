/*
 * Starts with the validation layer not visible to the loader, requests validation anyway, and
 * checks that setupGraphics still succeeds. It then checks that the missing layer is reported once
 * as a Vulkan error popup, that the instance and device exist, and that no debug messenger, no
 * warning that validation is on, and no debug-utils extension are present.
 */
#include "core/Messages.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/VulkanContext.h"

#include <gtest/gtest.h>

namespace {

bool hasMessage(int level, const std::string& text)
{
    for (const auto& message : getMessages()) {
        if (message->getLevel() == level && message->getTitle() == "Vulkan" && message->getText() == text)
            return true;
    }
    return false;
}

} // namespace

TEST(MissingValidationLayer, IsReportedAndTheProgramRunsWithoutIt)
{
    std::vector<std::string> boxes;
    // Message boxes are sent to this list, so the test can require exactly one box with the
    // missing-layer text.
    setMessageBoxSink([&](const std::string& text, const std::string&, int) { boxes.push_back(text); });
    GraphicsPreferences preferences;
    preferences.enableValidationLayers = true;

    // Precondition of the test environment: the checks below mean nothing if the layer can be
    // found.
    ASSERT_FALSE(checkValidationLayerSupport()) << "the layer is still visible to the loader";
    ASSERT_TRUE(setupGraphics(preferences));
    EXPECT_TRUE(hasMessage(ErrorPopup, "Unable to establish validation layer support!"));
    EXPECT_NE(getInstance(), VK_NULL_HANDLE);
    EXPECT_NE(getDevice(), VK_NULL_HANDLE);
    EXPECT_FALSE(validationLayersActive());
    EXPECT_EQ(getDebugMessenger(), VK_NULL_HANDLE);
    // Without the layer there is no messenger to fail and no warning that it is on.
    EXPECT_FALSE(hasMessage(WarningPopup, "Validation layers are enabled!"));
    for (const auto& message : getMessages())
        EXPECT_EQ(message->getText().find("Failed to setup debug messenger!"), std::string::npos);
    for (const char* extension : getInstanceExtensions())
        EXPECT_STRNE(extension, VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Unable to establish validation layer support!");
}

// The program ends the GPU floor itself rather than in an exit handler.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Graphics are ended here after all tests have run, with the run's status.
    endGraphics(status);
    return status;
}
