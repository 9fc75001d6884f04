/*
 * Draws the effect's "Info" control as a picture button, tracks the pointer over it, turns clicks
 * into a changed value, and runs the engine's window modally over the host. handleEvent sends draw
 * events to drawCustomUi and stores pointer positions in infoButtonMouse; drawCustomUi reads that
 * position at the next draw for its hover test. openInterface sets the engine up under the render
 * mutex on first use, then brings in override layers and host parameters. It runs interface frames
 * while holding the render lock until the window closes, and writes the edited values back into
 * params. Scope guards undo the window state on each way out of their scope.
 */
#include "plugin/InterfaceFromHost.h"

#include "app/AppWindow.h"
#include "app/InterfaceFrame.h"
#include "assets/EmbeddedImages.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "core/NativeWindow.h"
#include "core/WindowHost.h"
#include "gpu/DecodedImage.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/Window.h"
#include "interface/InterfaceWindow.h"
#include "parameters/ParameterChange.h"
#include "pipeline/Pipeline.h"
#include "pipeline/TextureRegistries.h"
#include "plugin/AcquiredSuite.h"
#include "plugin/ConditionReports.h"
#include "plugin/EngineSetUp.h"
#include "plugin/HostConnection.h"
#include "plugin/HostControls.h"
#include "plugin/HostMessage.h"
#include "plugin/LayerConversion.h"
#include "plugin/LayerPixels.h"
#include "plugin/OverrideLayers.h"
#include "plugin/ParameterIndexMap.h"
#include "plugin/ParameterRegistration.h"
#include "plugin/ParameterTransfer.h"
#include "plugin/PluginFolder.h"
#include "plugin/RenderLock.h"
#include "plugin/RenderPath.h"

#include <SDL.h>

#include <cstring>

namespace {

// The last pointer position the host reported over the button; touched only
// on the host's interface thread.
PF_Point infoButtonMouse{0, 0};

// Opacities handed to DrawImage for the shade picture. The lighter one marks an enabled button the
// pointer is not over, the darker one a disabled button. An enabled button under the pointer gets
// no shade at all.
constexpr float shadeWhenEnabled = 0.2f;
constexpr float shadeWhenDisabled = 0.4f;

// The index is looked up by name on every call. handleEvent ignores every event while this returns
// 0.
int infoIndex()
{
    return parameterIndexMap().indexOf("Info");
}

// Decodes an embedded picture to 8-bit values and reorders each pixel in place. On any decoder
// status other than Decoded, picture is left untouched and false comes back. The swap loop
// exchanges bytes 0 and 2 of every four, turning R,G,B,A into B,G,R,A. Its i + 3 bound skips a
// trailing partial pixel.
bool decodeButtonPicture(EmbeddedResource resource, ButtonPicture& picture)
{
    ImageSizeLimit limit;
    limit.maxSide = 4096;
    DecodedImage image = decodeImageMemory(resource.data, resource.size, DecodedPixelType::UInt8, limit);
    if (image.status != ImageDecodeStatus::Decoded)
        return false;
    picture.width = image.width;
    picture.height = image.height;
    const auto* rgba = static_cast<const uint8_t*>(image.pixels.get());
    picture.bgra.assign(rgba, rgba + image.valueCount());
    // The drawing suite takes blue first.
    for (size_t i = 0; i + 3 < picture.bgra.size(); i += 4)
        std::swap(picture.bgra[i], picture.bgra[i + 2]);
    return true;
}

// The four drawing suites, held together for one draw.
struct DrawingSuites {
    explicit DrawingSuites(const PF_BasicSuite* basic) : draw(basic), supplier(basic), surface(basic), path(basic) {}
    // True only when all four suites were acquired and the five entry points drawCustomUi calls
    // are present. Checking here lets the drawing code call them without further null tests.
    bool complete() const
    {
        return draw && supplier && surface && path && draw->GetSupplier && draw->GetSurface &&
               supplier->NewImageFromBuffer && supplier->ReleaseObject && surface->DrawImage;
    }
    AcquiredSuite<DRAWBOT_DrawSuite1> draw;
    AcquiredSuite<DRAWBOT_SupplierSuite1> supplier;
    AcquiredSuite<DRAWBOT_SurfaceSuite2> surface;
    AcquiredSuite<DRAWBOT_PathSuite1> path;
};

// The interface's thread owns the window while it is open; host renders on
// any thread, this one included once it closes, show no result windows.
class WindowThreadClaim {
public:
    // The claim is taken on construction and released on destruction, so an exception out of
    // openInterface still hands the thread back. Copying is deleted, so the claim is released once
    // per object.
    WindowThreadClaim() { claimWindowThread(); }
    ~WindowThreadClaim() { releaseWindowThread(); }
    WindowThreadClaim(const WindowThreadClaim&) = delete;
    WindowThreadClaim& operator=(const WindowThreadClaim&) = delete;
};

// Raises and enables the host's window on every way out of the loop.
class HostWindowGuard {
public:
    // Disables the host's window for as long as the guard lives, which is what makes the engine's
    // window modal over it.
    explicit HostWindowGuard(uintptr_t window) : window_(window) { enableWindow(window_, false); }
    ~HostWindowGuard()
    {
        // Apart, so that a raise that fails still leaves the host usable.
        try {
            setForegroundWindow(window_);
        } catch (...) {
        }
        try {
            enableWindow(window_, true);
        } catch (...) {
        }
    }
    HostWindowGuard(const HostWindowGuard&) = delete;
    HostWindowGuard& operator=(const HostWindowGuard&) = delete;

private:
    uintptr_t window_;
};

// A loop left by an exception would otherwise leave the window on screen
// with nothing drawing it, above a host that takes input again, and a frame
// open that the next opening could not begin after.
class InterfaceLoopExit {
public:
    InterfaceLoopExit() = default;
    // Runs on a normal exit as well as on an exception. The window is hidden only when SDL does
    // not already report it hidden.
    ~InterfaceLoopExit()
    {
        abandonUiFrame();
        SDL_Window* window = getAppState().window;
        if (window && !(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN))
            hideWindow();
    }
    InterfaceLoopExit(const InterfaceLoopExit&) = delete;
    InterfaceLoopExit& operator=(const InterfaceLoopExit&) = delete;
};

// Maps each host event to the kind of pass ReportPass groups reports under. Every event not listed
// shares OtherEvent.
PassKind eventPassKind(int32_t event)
{
    switch (event) {
    case PF_Event_DRAW: return PassKind::Draw;
    case PF_Event_ADJUST_CURSOR: return PassKind::PointerMove;
    case PF_Event_DO_CLICK: return PassKind::Click;
    default: return PassKind::OtherEvent;
    }
}

} // namespace

// Never destroyed: a host thread may still draw while the process ends.
const std::array<ButtonPicture, 3>& infoButtonPictures()
{
    static auto& pictures = *new std::array<ButtonPicture, 3>;
    const EmbeddedResource sources[] = {embeddedImages::infoButtonFace(), embeddedImages::infoButtonShade(),
                                        embeddedImages::infoButtonLabel()};
    // Only pictures whose bytes are still empty are decoded, so after its first success a picture
    // is never decoded again.
    for (size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i].bgra.empty() && !decodeButtonPicture(sources[i], pictures[i]))
            pictures[i] = {};
    return pictures;
}

PF_Err isEffectEnabled(PF_InData* in_data, PF_OutData* out_data, PF_EventExtra* extra, bool& enabled)
{
    // enabled starts false, so every early return answers "not enabled". A missing suite is
    // reported through the return message and the report list, yet PF_Err_NONE is returned, so the
    // event itself does not fail.
    enabled = false;
    AcquiredSuite<PF_AdvItemSuite1> suite(in_data ? in_data->basic_suite : nullptr);
    if (!suite || !suite->PF_EffectIsActiveOrEnabled) {
        if (out_data)
            out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        writeHostReturnMessage(in_data, out_data, "The Advanced Item Suite 1 is not available!");
        reportCondition(in_data, out_data, Error, "Advanced Item Suite 1 is not available...");
        return PF_Err_NONE;
    }
    PF_Boolean answer = 0;
    PF_Err result = suite->PF_EffectIsActiveOrEnabled(extra ? extra->contextH : nullptr, &answer);
    // The answer counts only when the call succeeded. A failing call yields false and passes its
    // error on.
    enabled = result == PF_Err_NONE && answer != 0;
    return result;
}

PF_Err drawCustomUi(PF_InData* in_data, PF_OutData* out_data, PF_EventExtra* extra)
{
    AcquiredSuite<PF_EffectCustomUISuite1> customUi(in_data->basic_suite);
    // As in isEffectEnabled, a missing custom UI suite is reported but returns PF_Err_NONE. A
    // missing drawing reference returns whatever the call gave, which may also be PF_Err_NONE.
    if (!customUi || !customUi->PF_GetDrawingReference) {
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        writeHostReturnMessage(in_data, out_data, "The Effect Custom UI suite 1 is not available.");
        reportCondition(in_data, out_data, Error, "Effect Custom UI Suite 1 is not available...");
        return PF_Err_NONE;
    }
    DRAWBOT_DrawRef reference = nullptr;
    PF_Err result = customUi->PF_GetDrawingReference(extra->contextH, &reference);
    if (!reference) {
        reportCondition(in_data, out_data, Error, "Could not get the drawing reference.");
        return result;
    }
    DrawingSuites suites(in_data->basic_suite);
    // When the reference call succeeded but the Drawbot set is incomplete, the result becomes
    // PF_Err_MISSING_SUITE.
    if (result != PF_Err_NONE || !suites.complete()) {
        reportCondition(in_data, out_data, Error, "The Drawbot Suite could not be acquired.");
        return result != PF_Err_NONE ? result : PF_Err_MISSING_SUITE;
    }

    DRAWBOT_SupplierRef supplier = nullptr;
    DRAWBOT_SurfaceRef surface = nullptr;
    // Each later step runs only while result is still PF_Err_NONE. The first failure skips all
    // remaining drawing, but the release loop and the handled flag are still reached.
    result = suites.draw->GetSupplier(reference, &supplier);
    if (result == PF_Err_NONE)
        result = suites.draw->GetSurface(reference, &surface);

    const std::array<ButtonPicture, 3>& pictures = infoButtonPictures();
    std::array<DRAWBOT_ImageRef, 3> images{};
    // An empty picture means decoding failed, and it ends image creation with
    // PF_Err_OUT_OF_MEMORY. Rows are 4 * width bytes because the decoded pictures are packed BGRA
    // with no padding.
    for (size_t i = 0; i < images.size() && result == PF_Err_NONE; ++i) {
        const ButtonPicture& picture = pictures[i];
        if (picture.bgra.empty()) {
            result = PF_Err_OUT_OF_MEMORY;
            break;
        }
        result = suites.supplier->NewImageFromBuffer(supplier, picture.width, picture.height, 4 * picture.width,
                                                     kDRAWBOT_PixelLayout_32BGRA_Straight, picture.bgra.data(),
                                                     &images[i]);
    }

    const PF_LRect& frame = extra->effect_win.current_frame;
    // All three pictures share one origin, 10 pixels right of and 5 below the control's frame. For
    // example, a 60x20 face in a frame at (100, 40) covers x 110..170 and y 45..65.
    const DRAWBOT_PointF32 origin{static_cast<float>(frame.left + 10), static_cast<float>(frame.top + 5)};
    if (result == PF_Err_NONE)
        result = suites.surface->DrawImage(surface, images[0], &origin, 1.0f);
    if (result == PF_Err_NONE) {
        bool enabled = false;
        result = isEffectEnabled(in_data, out_data, extra, enabled);
        const ButtonPicture& face = pictures[0];
        // The comparisons are strict. In the example above, the pointer counts as over the button
        // for h from 111 to 169 and v from 46 to 64.
        bool hovering = origin.x < infoButtonMouse.h && infoButtonMouse.h < origin.x + face.width &&
                        origin.y < infoButtonMouse.v && infoButtonMouse.v < origin.y + face.height;
        // Drawing order is face, shade, label. The shade is left out only for an enabled button
        // under the pointer. A failed isEffectEnabled stops both the shade and the label.
        if (result == PF_Err_NONE && !(enabled && hovering))
            result = suites.surface->DrawImage(surface, images[1], &origin,
                                               enabled ? shadeWhenEnabled : shadeWhenDisabled);
    }
    if (result == PF_Err_NONE)
        result = suites.surface->DrawImage(surface, images[2], &origin, 1.0f);
    // images starts all null, so whichever step failed, only the images NewImageFromBuffer created
    // are released.
    for (DRAWBOT_ImageRef image : images)
        if (image)
            suites.supplier->ReleaseObject(image);
    // The event is marked handled even when a step failed; the error still goes back as the return
    // value.
    extra->evt_out_flags = PF_EO_HANDLED_EVENT;
    return result;
}

PF_Err handleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*, void* extraPointer)
{
    auto* extra = static_cast<PF_EventExtra*>(extraPointer);
    // Events for any other control are ignored with PF_Err_NONE, and so are all events while
    // infoIndex() is 0.
    if (!in_data || !out_data || !extra || extra->effect_win.index != infoIndex() || infoIndex() == 0)
        return PF_Err_NONE;
    // The button is drawn again and again: a host without a suite it needs
    // would otherwise fill the message list.
    const ReportPass pass(eventPassKind(extra->event_type), in_data);
    switch (extra->event_type) {
    case PF_Event_DRAW: return drawCustomUi(in_data, out_data, extra);
    case PF_Event_ADJUST_CURSOR: {
        AcquiredSuite<PF_AppSuite6> app(in_data->basic_suite);
        if (!app || !app->PF_GetMouse) {
            reportCondition(in_data, out_data, Error, "Could not acquire the PFAppSuite4.");
            // app is false either when acquisition failed, whose error is returned, or when
            // PF_GetMouse is missing, which becomes PF_Err_MISSING_SUITE.
            return app ? PF_Err_MISSING_SUITE : app.error();
        }
        // The position is only stored here; the hover look changes at the next draw event.
        return app->PF_GetMouse(extra->contextH, &infoButtonMouse);
    }
    case PF_Event_DO_CLICK: {
        // Clearing the stored position means the next draw judges the hover from (0, 0) until the
        // pointer moves again.
        infoButtonMouse = {0, 0};
        bool enabled = false;
        PF_Err result = isEffectEnabled(in_data, out_data, extra, enabled);
        PF_ParamDef* info = params ? params[infoIndex()] : nullptr;
        // Flagging the Info parameter as changed hands the click back to the host as a value
        // change. A disabled effect, a failed enabled query or null params gets the message
        // instead.
        if (enabled && info)
            info->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
        else
            showHostMessage(in_data, out_data, Info, "Please enable the effect to enter the Glimmerdrome interface.");
        extra->evt_out_flags = PF_EO_HANDLED_EVENT;
        return result;
    }
    default: return PF_Err_NONE;
    }
}

PF_Err readOverrideLayersForInterface(PF_InData* in_data, PF_OutData* out_data, std::unique_lock<RenderMutex>& lock)
{
    // One checkout per id. Slot 0 is parameter index 0, which becomes the background; the other
    // slots are filled by each override layer's checkoutId. held records a successful checkout,
    // and only held slots are checked in again.
    struct Slot {
        int index;
        PF_ParamDef definition;
        bool held;
    };
    std::array<Slot, 6> slots{};
    slots[0].index = 0;
    for (const OverrideLayer& layer : overrideLayers)
        slots[layer.checkoutId].index = parameterIndexMap().indexOf(std::string(layer.hostName));
    // Without both callbacks nothing is checked out, but the lock below is still taken, on every
    // path to the return.
    PF_Err error = in_data && in_data->inter.checkout_param && in_data->inter.checkin_param
                       ? PF_Err_NONE
                       : PF_Err_BAD_CALLBACK_PARAM;
    // The loop stops at the first failed checkout. Ids above 0 whose layer has an index of 0 or
    // below in the parameter map are skipped. All checkouts run before the render lock is taken,
    // so the host's callbacks are made without it held.
    for (size_t id = 0; id < slots.size() && error == PF_Err_NONE; ++id) {
        if (id > 0 && slots[id].index <= 0)
            continue;
        // The definition is zeroed before each checkout, so a failed checkout leaves no stale
        // fields behind.
        std::memset(&slots[id].definition, 0, sizeof slots[id].definition);
        error = in_data->inter.checkout_param(in_data->effect_ref, slots[id].index, in_data->current_time,
                                              in_data->time_step, in_data->time_scale, &slots[id].definition);
        slots[id].held = error == PF_Err_NONE;
    }

    // lock must arrive unlocked, because std::unique_lock::lock throws when it already owns the
    // mutex.
    lock.lock();
    // The device is the driver's after the end.
    if (graphicsEnded() && error == PF_Err_NONE)
        error = PF_Err_HANDLER_FAILED;
    InputTextures& inputs = getInputTextures();
    // A layer counts only if its checkout succeeded and it has pixels. A layer checked out without
    // pixels is treated as absent.
    auto world = [&](size_t id) {
        return slots[id].held && hasPixels(&slots[id].definition.u.ld) ? &slots[id].definition.u.ld : nullptr;
    };
    if (world(0) && error == PF_Err_NONE)
        error = layerToTexture(in_data, out_data, world(0), inputs.background);
    // setOverridePresence runs for every layer even after an error, so presence follows this
    // opening's checkouts.
    for (const OverrideLayer& layer : overrideLayers) {
        PF_EffectWorld* present = world(layer.checkoutId);
        if (present && error == PF_Err_NONE)
            error = layerToTexture(in_data, out_data, present, inputs.texture(layer.texture));
        setOverridePresence(layer.checkoutId, present != nullptr);
    }
    // Every held checkout is checked in, even after a failure. A check-in error is returned only
    // when nothing failed earlier.
    for (Slot& slot : slots) {
        if (!slot.held)
            continue;
        PF_Err checkin = in_data->inter.checkin_param(in_data->effect_ref, &slot.definition);
        if (error == PF_Err_NONE)
            error = checkin;
    }
    return error;
}

PF_Err openInterface(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[])
{
    if (!in_data || !out_data)
        return PF_Err_BAD_CALLBACK_PARAM;
    AppState& state = getAppState();
    if (!state.setupDone) {
        // Renders must not find set-up done while its last device steps run.
        bool ready = false;
        {
            // Holding the mutex keeps renders from running between the end check and setUpEngine.
            // Once the engine has ended, the opening is refused instead of set up again.
            std::lock_guard retry(renderMutex());
            if (graphicsEnded())
                return refuseAfterEngineEnd(in_data, out_data);
            ready = setUpEngine(pluginFolderPath(in_data));
        }
        // A failed set-up is reported through the message system and returns PF_Err_NONE. After a
        // successful one, the host is asked for a fresh render.
        if (!ready) {
            sendMessage(Error, "Initialization", "Could not complete Glimmerdrome Initialization.");
            return PF_Err_NONE;
        }
        out_data->out_flags |= PF_OutFlag_FORCE_RERENDER;
    }

    // The lock is deferred because readOverrideLayersForInterface takes it after its checkouts.
    // From there it stays held to the end of this function, through the whole window loop and the
    // write back into params.
    std::unique_lock<RenderMutex> lock(renderMutex(), std::defer_lock);
    const ReportPass pass(PassKind::Opening, in_data);
    PF_Err error = readOverrideLayersForInterface(in_data, out_data, lock);
    // Checked again now that the lock is held, since the engine may have ended while the layers
    // were being checked out.
    if (graphicsEnded())
        return refuseAfterEngineEnd(in_data, out_data);
    if (error == PF_Err_NONE)
        error = readParametersFromHost(in_data, out_data);
    publishRegistrationValues();

    uintptr_t hostWindow = 0;
    {
        AcquiredSuite<AEGP_UtilitySuite13> utility(in_data->basic_suite);
        // Without the suite, the opening stops before any window state changes. An earlier error
        // is returned in place of PF_Err_MISSING_SUITE.
        if (!utility || !utility->AEGP_GetMainHWND) {
            out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
            writeHostReturnMessage(in_data, out_data, "Could not get the Utility Suite 6.");
            showHostMessage(in_data, out_data, Error, "Utility Suite 6 is not available...");
            return error != PF_Err_NONE ? error : PF_Err_MISSING_SUITE;
        }
        // After an earlier error the handle is not asked for and stays 0, yet the window still
        // opens with that owner.
        if (error == PF_Err_NONE)
            error = utility->AEGP_GetMainHWND(&hostWindow);
    }

    setWindowOwner(hostWindow, nativeWindowHandle());
    // Each opening starts with empty undo and redo histories and no project directory.
    undoStack.clear();
    redoStack.clear();
    state.projectDirectory.clear();
    // The claim lives until the function returns, so it also covers writeParametersToHost.
    const WindowThreadClaim windowThread;
    // The pipeline runs once before the first frame, then after each frame that leaves the window
    // open.
    runPipeline();
    {
        // These are destroyed in reverse order: windowOpen first, then loopExit hides the engine's
        // window, and only after that does guard raise and enable the host.
        HostWindowGuard guard(hostWindow);
        const InterfaceLoopExit loopExit;
        const HostCommand::WindowOpen windowOpen;
        // Each frame may edit values; a parameter set-up meanwhile takes them.
        for (bool open = true; open;) {
            open = runInterfaceFrame();
            publishRegistrationValues();
            if (open)
                runPipeline();
        }
    }
    // Values go back only when nothing failed before. A failure skips the write back, but the
    // window still ran.
    if (error == PF_Err_NONE)
        error = writeParametersToHost(in_data, out_data, params);
    return error;
}
