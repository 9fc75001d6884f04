#include "interface/InterfaceWindow.h"

#include "assets/fonts/EmbeddedFonts.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Time.h"
#include "gpu/ToolsVK.h"
#include "gpu/VulkanContext.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceTexture.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>
#include <imgui_impl_vulkan.h>

#include <SDL_vulkan.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

struct DropState {
    enum Stage { Idle, Collecting, EnterPending, Held, ReleasePending };
    Stage stage = Idle;
    SDL_Window* window = nullptr;
    FilePreDropCallback callback = nullptr;
    std::vector<std::filesystem::path> files;
    long x = 0;
    long y = 0;
    ImGuiID sourceId = 0;
    int heldFrames = 0;
};

// Frames the button stays held after Enter. Dear ImGui finds the hovered
// window from the previous frame, so a drop target shown for the drag needs
// one frame to be laid out and one to be hovered before the release delivers.
constexpr int dropHeldFrames = 2;

struct WindowState {
    ImGui_ImplVulkanH_Window uiWindowData;
    VkDescriptorPool uiDescriptorPool = VK_NULL_HANDLE;
    bool imguiReady = false;
    // Frames nest when a dialog runs its own frames inside an interface frame.
    int frameDepth = 0;
    // The image of this frame was acquired: only then may it be presented.
    bool frameAcquired = false;
    bool haveMousePosition = false;
    ImVec2 lastMousePosition;
    // The modifiers held when the last key event taken was typed.
    Uint16 keyModifiers = KMOD_NONE;
    // A context that missed key events while a dialog had them: it takes
    // keyModifiers when its next frame begins.
    ImGuiContext* modifiersBehind = nullptr;
    DropState drop;
};

WindowState& state()
{
    static auto& s = *new WindowState;
    return s;
}

void applyKeyModifiers(Uint16 mod)
{
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = (mod & KMOD_CTRL) != 0;
    io.KeyShift = (mod & KMOD_SHIFT) != 0;
    io.KeyAlt = (mod & KMOD_ALT) != 0;
    io.KeySuper = (mod & KMOD_GUI) != 0;
}

void reportFailure(const std::string& text, VkResult result)
{
    sendMessage(ErrorPopup, "Vulkan", text + vulkanResultName(result));
}

void resizeSwapchain(int width, int height)
{
    ImGui_ImplVulkanH_CreateOrResizeWindow(getInstance(), getPhysicalDevice(), getDevice(), &state().uiWindowData,
        getGraphicsFamily(), nullptr, width, height, minImageCount);
}

// Screen position of the cursor: SDL drop events carry no coordinates.
void cursorScreenPosition(long& x, long& y)
{
    int gx = 0;
    int gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    x = gx;
    y = gy;
}

int onDropEvent(void*, SDL_Event* event)
{
    DropState& drop = state().drop;
    switch (event->type) {
    case SDL_DROPBEGIN:
        drop.files.clear();
        drop.stage = DropState::Collecting;
        break;
    case SDL_DROPFILE:
        // Some systems send files without a begin event.
        if (drop.stage != DropState::Collecting) {
            drop.files.clear();
            drop.stage = DropState::Collecting;
        }
        if (event->drop.file)
            drop.files.emplace_back(event->drop.file);
        break;
    case SDL_DROPCOMPLETE:
        if (drop.stage == DropState::Collecting) {
            cursorScreenPosition(drop.x, drop.y);
            drop.stage = drop.files.empty() ? DropState::Idle : DropState::EnterPending;
        }
        break;
    default:
        break;
    }
    return 0;
}

// Runs right after the platform back end's NewFrame: mouse state set here is
// what Dear ImGui's NewFrame sees.
void applyPointerState()
{
    WindowState& s = state();
    ImGuiIO& io = ImGui::GetIO();
    SDL_Window* window = getAppState().window;
    // Under Xvfb the back end reads the global mouse state while a button is
    // held, which synthetic input does not move.
    if (s.haveMousePosition && window && SDL_GetMouseFocus() == window)
        io.MousePos = s.lastMousePosition;

    DropState& drop = s.drop;
    if (drop.stage == DropState::Held) {
        int wx = 0;
        int wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        io.MouseDown[0] = true;
        io.MousePos = ImVec2(static_cast<float>(drop.x - wx), static_cast<float>(drop.y - wy));
        if (++drop.heldFrames >= dropHeldFrames)
            drop.stage = DropState::ReleasePending;
    } else if (drop.stage == DropState::ReleasePending) {
        drop.stage = DropState::Idle;
        if (drop.callback)
            drop.callback(drop.window, DropDrop, drop.x, drop.y, {});
    }
}

// Runs inside the frame: starting a drag source needs a live frame.
void deliverPendingDrop()
{
    DropState& drop = state().drop;
    if (drop.stage == DropState::EnterPending) {
        drop.stage = DropState::Held;
        drop.heldFrames = 0;
        if (drop.callback)
            drop.callback(drop.window, DropEnter, drop.x, drop.y, drop.files);
        // Like a drag that starts on an item, the external drag owns the
        // mouse while it lasts; otherwise the press that carries it would
        // start moving the window under the cursor, and a window being moved
        // hides the drop targets beneath it.
        const ImGuiPayload* payload = ImGui::GetDragDropPayload();
        drop.sourceId = payload ? payload->SourceId : 0;
        if (drop.sourceId != 0) {
            ImGui::SetActiveID(drop.sourceId, ImGui::GetCurrentWindow());
            GImGui->ActiveIdNoClearOnFocusLoss = true;
        }
    }
    if ((drop.stage == DropState::Held || drop.stage == DropState::ReleasePending) && drop.sourceId != 0)
        ImGui::KeepAliveID(drop.sourceId);
}

void uploadFonts()
{
    VkCommandBuffer commandBuffer = ToolsVK::startCommandBuffer(getGraphicsCommandPool());
    if (commandBuffer == VK_NULL_HANDLE)
        return;
    ImGui_ImplVulkan_CreateFontsTexture(commandBuffer);
    ToolsVK::finishAndExecuteCommandBuffer(commandBuffer);
    ImGui_ImplVulkan_DestroyFontUploadObjects();
}

void addFonts()
{
    ImGuiIO& io = ImGui::GetIO();
    // The atlas reads the embedded bytes in place and must not free them.
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    auto regular = merriweatherSansRegularFont();
    auto title = estebanRegularFont();
    void* regularData = const_cast<unsigned char*>(regular.data());
    void* titleData = const_cast<unsigned char*>(title.data());
    int regularSize = static_cast<int>(regular.size());
    io.Fonts->AddFontFromMemoryTTF(regularData, regularSize, 18.0f, &config);
    io.Fonts->AddFontFromMemoryTTF(regularData, regularSize, 36.0f, &config);
    io.Fonts->AddFontFromMemoryTTF(regularData, regularSize, 9.0f, &config);
    io.Fonts->AddFontFromMemoryTTF(titleData, static_cast<int>(title.size()), 22.0f, &config);
}

} // namespace

ImGui_ImplVulkanH_Window& getUiWindowData()
{
    return state().uiWindowData;
}

void setFileDropHook(SDL_Window* window, FilePreDropCallback callback)
{
    DropState& drop = state().drop;
    bool first = drop.callback == nullptr;
    drop.window = window;
    drop.callback = callback;
    SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
    // Only files are accepted; dropped text would arrive as a string to free.
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    if (first)
        SDL_AddEventWatch(onDropEvent, nullptr);
}

bool setupImGui()
{
    WindowState& s = state();
    if (s.imguiReady)
        return true;
    SDL_Window* window = getAppState().window;
    if (!window || getDevice() == VK_NULL_HANDLE)
        return false;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);

    ImGui_ImplVulkanH_Window& wd = s.uiWindowData;
    wd.Surface = getSurface();
    VkBool32 canPresent = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(getPhysicalDevice(), getGraphicsFamily(), wd.Surface, &canPresent);
    if (canPresent != VK_TRUE) {
        sendMessage(ErrorPopup, "Vulkan", "The chosen GPU has no graphics queue that can present to the window!");
        return false;
    }

    const VkFormat formats[] = {
        VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8_UNORM, VK_FORMAT_R8G8B8_UNORM};
    wd.SurfaceFormat = ImGui_ImplVulkanH_SelectSurfaceFormat(
        getPhysicalDevice(), wd.Surface, formats, static_cast<int>(std::size(formats)), VK_COLORSPACE_SRGB_NONLINEAR_KHR);
    // Falls back to FIFO, which every driver offers, when MAILBOX is missing.
    const VkPresentModeKHR presentModes[] = {VK_PRESENT_MODE_MAILBOX_KHR};
    wd.PresentMode = ImGui_ImplVulkanH_SelectPresentMode(getPhysicalDevice(), wd.Surface, presentModes, 1);
    resizeSwapchain(width, height);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // From the first frame on, frame times follow the program's clock.
    ImGui::InstallLayer();
    ImGui::StyleColorsDark();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // No ini file: the layout is the program's, not a file beside it.
    io.IniFilename = nullptr;
    addFonts();

    VkDescriptorPoolSize sizes[VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT + 1];
    for (uint32_t type = 0; type <= VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT; ++type)
        sizes[type] = {static_cast<VkDescriptorType>(type), 1000};
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = 11000;
    poolInfo.poolSizeCount = static_cast<uint32_t>(std::size(sizes));
    poolInfo.pPoolSizes = sizes;
    VkResult result = vkCreateDescriptorPool(getDevice(), &poolInfo, nullptr, &s.uiDescriptorPool);
    if (result != VK_SUCCESS)
        reportFailure("Unable to create UI descriptor pool! Error code: ", result);

    ImGui_ImplSDL2_InitForVulkan(window);
    ImGui_ImplVulkan_InitInfo info{};
    info.Instance = getInstance();
    info.PhysicalDevice = getPhysicalDevice();
    info.Device = getDevice();
    info.QueueFamily = getGraphicsFamily();
    info.Queue = getGraphicsQueue();
    info.PipelineCache = VK_NULL_HANDLE;
    info.DescriptorPool = s.uiDescriptorPool;
    info.Subpass = 0;
    info.MinImageCount = minImageCount;
    info.ImageCount = wd.ImageCount;
    info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
    info.Allocator = nullptr;
    info.CheckVkResultFn = nullptr;
    bool ready = ImGui_ImplVulkan_Init(&info, wd.RenderPass);
    uploadFonts();
    setupInterfaceTextures(s.uiDescriptorPool, wd.RenderPass);
    setFileDropHook(window, onFileDrop);
    SDL_AddEventWatch(onWindowEvent, window);
    s.imguiReady = true;
    return ready;
}

void installInterfaceSetup()
{
    setInterfaceSetupHook(setupImGui);
    if (getDevice() != VK_NULL_HANDLE)
        setupImGui();
}

void beginUiFrame()
{
    WindowState& s = state();
    if (getSwapchainRebuild()) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(getAppState().window, &width, &height);
        if (width > 0 && height > 0) {
            ImGui_ImplVulkan_SetMinImageCount(minImageCount);
            resizeSwapchain(width, height);
            s.uiWindowData.FrameIndex = 0;
            setSwapchainRebuild(false);
        }
    }
    ImGui_ImplVulkan_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    applyPointerState();
    if (s.modifiersBehind == ImGui::GetCurrentContext()) {
        applyKeyModifiers(s.keyModifiers);
        s.modifiersBehind = nullptr;
    }
    ImGui::NewFrame();
    ++s.frameDepth;
    deliverPendingDrop();
}

void endUiFrame()
{
    WindowState& s = state();
    ImGui::Render();
    ImDrawData* drawData = ImGui::GetDrawData();
    if (s.frameDepth > 0)
        --s.frameDepth;
    bool minimised = drawData->DisplaySize.x <= 0.0f || drawData->DisplaySize.y <= 0.0f;
    ImGui_ImplVulkanH_Window& wd = s.uiWindowData;
    wd.ClearValue.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
    s.frameAcquired = false;
    if (!minimised)
        renderUiFrame(&wd, drawData);
    if (minimised || getSwapchainRebuild() || !s.frameAcquired)
        return;

    VkSemaphore renderComplete = wd.FrameSemaphores[wd.SemaphoreIndex].RenderCompleteSemaphore;
    VkPresentInfoKHR present{};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &renderComplete;
    present.swapchainCount = 1;
    present.pSwapchains = &wd.Swapchain;
    present.pImageIndices = &wd.FrameIndex;
    VkResult result = vkQueuePresentKHR(getGraphicsQueue(), &present);
    if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR) {
        setSwapchainRebuild(true);
        return;
    }
    if (result != VK_SUCCESS)
        reportFailure("Unable to present queue! Error code: ", result);
    wd.SemaphoreIndex = (wd.SemaphoreIndex + 1) % wd.ImageCount;
}

void renderUiFrame(ImGui_ImplVulkanH_Window* wd, ImDrawData* drawData)
{
    VkDevice device = getDevice();
    VkSemaphore imageAcquired = wd->FrameSemaphores[wd->SemaphoreIndex].ImageAcquiredSemaphore;
    VkSemaphore renderComplete = wd->FrameSemaphores[wd->SemaphoreIndex].RenderCompleteSemaphore;
    VkResult result = vkAcquireNextImageKHR(device, wd->Swapchain, std::numeric_limits<uint64_t>::max(),
        imageAcquired, VK_NULL_HANDLE, &wd->FrameIndex);
    if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR) {
        setSwapchainRebuild(true);
        return;
    }
    if (result != VK_SUCCESS) {
        // No image: nothing may wait on the semaphore or be presented.
        reportFailure("Unable to acquire next image! Error code: ", result);
        return;
    }
    state().frameAcquired = true;

    ImGui_ImplVulkanH_Frame* frame = &wd->Frames[wd->FrameIndex];
    result = vkWaitForFences(device, 1, &frame->Fence, VK_TRUE, std::numeric_limits<uint64_t>::max());
    if (result != VK_SUCCESS)
        reportFailure("Unable to wait for fences! Error code: ", result);
    result = vkResetFences(device, 1, &frame->Fence);
    if (result != VK_SUCCESS)
        reportFailure("Unable to reset fences! Error code: ", result);

    result = vkResetCommandPool(device, frame->CommandPool, 0);
    if (result != VK_SUCCESS)
        reportFailure("Unable to reset command pool! Error code: ", result);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    result = vkBeginCommandBuffer(frame->CommandBuffer, &begin);
    if (result != VK_SUCCESS)
        reportFailure("Unable to begin command buffer! Error code: ", result);

    VkRenderPassBeginInfo pass{};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderPass = wd->RenderPass;
    pass.framebuffer = frame->Framebuffer;
    pass.renderArea.extent.width = static_cast<uint32_t>(wd->Width);
    pass.renderArea.extent.height = static_cast<uint32_t>(wd->Height);
    pass.clearValueCount = 1;
    pass.pClearValues = &wd->ClearValue;
    vkCmdBeginRenderPass(frame->CommandBuffer, &pass, VK_SUBPASS_CONTENTS_INLINE);
    renderInterfaceDrawData(drawData, frame->CommandBuffer);
    vkCmdEndRenderPass(frame->CommandBuffer);
    result = vkEndCommandBuffer(frame->CommandBuffer);
    if (result != VK_SUCCESS)
        reportFailure("Unable to end command buffer! Error code: ", result);

    VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &imageAcquired;
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &frame->CommandBuffer;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &renderComplete;
    result = vkQueueSubmit(getGraphicsQueue(), 1, &submit, frame->Fence);
    if (result != VK_SUCCESS)
        reportFailure("Unable to submit queue! Error code: ", result);
}

SDL_Event& pollEvent(SDL_Event& event)
{
    if (SDL_PollEvent(&event) == 0) {
        // Nothing pending: an empty record, so no earlier event is replayed.
        event = SDL_Event{};
        return event;
    }
    WindowState& s = state();
    if (event.type == SDL_MOUSEMOTION) {
        s.lastMousePosition = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        s.haveMousePosition = true;
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        s.lastMousePosition = ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        s.haveMousePosition = true;
    }
    if (s.imguiReady)
        ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        // The back end takes the modifiers SDL holds now; on a busy machine
        // the queue is frames behind and Ctrl is already up when the S of
        // Ctrl+S is taken. The event recorded the ones held when it was typed.
        s.keyModifiers = event.key.keysym.mod;
        if (s.imguiReady)
            applyKeyModifiers(s.keyModifiers);
    }
    if ((event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) && event.drop.file) {
        // The drop hook copied the name when the event was queued.
        SDL_free(event.drop.file);
        event.drop.file = nullptr;
    }
    return event;
}

void takeKeyModifiersAtNextFrame()
{
    state().modifiersBehind = ImGui::GetCurrentContext();
}

void abandonUiFrame()
{
    // Dear ImGui's own flag decides: an exception may have left its NewFrame
    // before the depth was counted.
    state().frameDepth = 0;
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope)
        return;
    ImGui::ErrorCheckEndFrameRecover(nullptr);
    ImGui::EndFrame();
}

int onWindowEvent(void*, SDL_Event* event)
{
    if (event->type != SDL_WINDOWEVENT)
        return 0;
    if (event->window.event != SDL_WINDOWEVENT_RESIZED && event->window.event != SDL_WINDOWEVENT_MOVED)
        return 0;
    // A message box opened inside a frame pumps events; a frame must not
    // start inside another one.
    if (state().frameDepth > 0)
        return 0;
    if (FrameCallback callback = getAppState().frameCallback)
        callback();
    return 0;
}

void onFileDrop(SDL_Window* window, PreDropAction action, long x, long y, std::vector<std::filesystem::path> files)
{
    AppState& app = getAppState();
    if (!files.empty())
        app.droppedFiles = std::move(files);
    if (!state().imguiReady)
        return;
    ImGuiIO& io = ImGui::GetIO();
    switch (action) {
    case DropEnter:
        app.fileDragEnterTime = currentTimeTicks();
        io.MouseDown[0] = true;
        if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip | ImGuiDragDropFlags_SourceExtern)) {
            ImGui::SetDragDropPayload("FILES", nullptr, 0);
            ImGui::EndDragDropSource();
        }
        break;
    case DropLeave:
    case DropDrop:
        app.fileDragEndTime = currentTimeTicks();
        io.MouseDown[0] = false;
        break;
    case DropOver:
        io.MouseDown[0] = true;
        break;
    }
    // The coordinates are on the screen; the interface wants them in the window.
    int wx = 0;
    int wy = 0;
    if (window)
        SDL_GetWindowPosition(window, &wx, &wy);
    io.MousePos = ImVec2(static_cast<float>(x - wx), static_cast<float>(y - wy));
}
