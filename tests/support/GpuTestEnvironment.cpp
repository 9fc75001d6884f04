#include "support/GpuTestEnvironment.h"

#include "core/Messages.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/VulkanContext.h"

#include <cstdlib>
#include <mutex>

namespace gputest {
namespace {

struct FixtureState {
    std::mutex mutex;
    ValidationReport validation;
    std::vector<RecordedBox> boxes;
    std::vector<SentMessage> setupMessages;
};

FixtureState& fixture()
{
    static FixtureState state;
    return state;
}

std::string describe(const ValidationReport& report)
{
    std::string text;
    for (const std::string& line : report.texts)
        text += "\n  " + line;
    return text;
}

class GpuEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Synchronisation validation finds the missing barriers that
        // lavapipe's in-order execution hides.
        setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 0);
        setMessageBoxSink([](const std::string& text, const std::string& caption, int kind) {
            std::lock_guard lock(fixture().mutex);
            fixture().boxes.push_back({text, caption, kind});
        });
        setValidationObserver([](VkDebugUtilsMessageSeverityFlagBitsEXT severity, const std::string& text) {
            std::lock_guard lock(fixture().mutex);
            ValidationReport& report = fixture().validation;
            if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
                ++report.errors;
            else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)
                ++report.warnings;
            else
                return;
            report.texts.push_back(text);
        });

        // Tests above the GPU floor bring the engine up in main()
        // (EngineTestMain.cpp), and this finds the device made.
        GraphicsPreferences preferences;
        preferences.enableValidationLayers = true;

        size_t before = messageCount();
        ASSERT_TRUE(setupGraphics(preferences)) << "the GPU tests need a window: run them under xvfb-run";
        ASSERT_NE(getDevice(), VK_NULL_HANDLE);
        ASSERT_TRUE(validationLayersActive()) << "the validation layer is not installed";
        auto messages = getMessages();
        for (size_t i = before; i < messages.size(); ++i)
            fixture().setupMessages.push_back({messages[i]->getLevel(), messages[i]->getTitle(), messages[i]->getText()});
    }

    void TearDown() override
    {
        // The last step before main returns: the GPU floor ends here for the
        // programs of that floor (the others end the whole engine after it).
        endGraphics(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
        ValidationReport report = validationReport();
        EXPECT_EQ(report.errors + report.warnings, 0) << "validation messages outside a GpuTest:" << describe(report);
    }
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new GpuEnvironment);

} // namespace

ValidationReport validationReport()
{
    std::lock_guard lock(fixture().mutex);
    return fixture().validation;
}

void acknowledgeValidationMessages()
{
    std::lock_guard lock(fixture().mutex);
    fixture().validation = {};
}

std::vector<RecordedBox> recordedMessageBoxes()
{
    std::lock_guard lock(fixture().mutex);
    return fixture().boxes;
}

void clearRecordedMessageBoxes()
{
    std::lock_guard lock(fixture().mutex);
    fixture().boxes.clear();
}

const std::vector<SentMessage>& setupMessages()
{
    return fixture().setupMessages;
}

bool hasMessage(int level, const std::string& title, const std::string& text)
{
    for (const auto& message : getMessages()) {
        if (message->getLevel() == level && message->getTitle() == title && message->getText() == text)
            return true;
    }
    return false;
}

void GpuTest::SetUp()
{
    // Each test starts from a clean report so that a failure names its test;
    // what a test outside this fixture left is a failure too, never dropped.
    ValidationReport earlier = validationReport();
    EXPECT_EQ(earlier.errors + earlier.warnings, 0)
        << "validation messages since the previous test ended:" << describe(earlier);
    acknowledgeValidationMessages();
    clearMessages();
}

void GpuTest::TearDown()
{
    if (getDevice() != VK_NULL_HANDLE)
        vkDeviceWaitIdle(getDevice());
    ValidationReport report = validationReport();
    EXPECT_EQ(report.errors, 0) << "validation errors:" << describe(report);
    EXPECT_EQ(report.warnings, 0) << "validation warnings:" << describe(report);
    acknowledgeValidationMessages();
}

} // namespace gputest
