#pragma once
// The effect host interface: every record, command, flag, error code,
// callback and suite that passes between a compositing host and this effect.
// The layout is this project's own; the plug-in and the test host compile
// against this one header and nothing else of each other.

#include <cstdint>

// ---------------------------------------------------------------------------
// Scalars and opaque references

using PF_Err = int32_t;
using PF_Cmd = int32_t;
using PF_Boolean = uint8_t;
using PF_Fixed = int32_t; // 16.16 fixed point
using PF_ParamIndex = int32_t;
using PF_ParamType = int32_t;
using PF_PixelFormat = int32_t;

// Owned by the host; the effect only hands them back.
using PF_ProgPtr = struct PF_EffectInstance*;       // one applied effect
using PF_ContextH = struct PF_ControlContext*;      // one custom control being drawn or clicked
using PF_PluginRef = struct PF_PluginReference*;    // one plug-in file during the host's scan
using PF_Handle = struct PF_HandleBlock*;           // a block of host memory

// A four-character code as one word, first character in the top byte. Stored
// little-endian, its bytes read backwards ("eFKT" is stored as "TKFe").
constexpr int32_t PF_FourCharCode(const char (&code)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}

// ---------------------------------------------------------------------------
// Error codes

enum : PF_Err {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_HANDLER_FAILED = 512,     // a command handler could not finish
    PF_Err_BAD_CALLBACK_PARAM = 513, // a record or callback the call needs is missing
    PF_Err_BAD_PIXEL_FORMAT = 514,   // a world in a pixel format the effect does not take
    PF_Err_MISSING_SUITE = 515,      // the host does not offer a suite in that version
};

// ---------------------------------------------------------------------------
// Commands

enum : PF_Cmd {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_RENDER = 11,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
    PF_Cmd_ARBITRARY_CALLBACK = 22,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
};

// ---------------------------------------------------------------------------
// Identity words

// Host applications (PF_InData::appl_id) and plug-in kinds.
constexpr int32_t PF_APPL_ID_AFTER_EFFECTS = PF_FourCharCode("FXTC");
constexpr int32_t PF_KIND_EFFECT = PF_FourCharCode("eFKT");

enum : int32_t { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA = 1, PF_Stage_BETA = 2, PF_Stage_RELEASE = 3 };

// The effect version word: version, subversion, fix version, stage, build.
constexpr uint32_t PF_VersionWord(uint32_t version, uint32_t subversion, uint32_t fix, uint32_t stage, uint32_t build)
{
    return (version << 19) | (subversion << 15) | (fix << 11) | (stage << 9) | build;
}

// ---------------------------------------------------------------------------
// Global flags (PF_OutData::out_flags, out_flags2)

enum : int32_t {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_FORCE_RERENDER = 1 << 0,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1 << 1,
    PF_OutFlag_PIX_INDEPENDENT = 1 << 10,
    PF_OutFlag_CUSTOM_UI = 1 << 15,
    PF_OutFlag_DEEP_COLOR_AWARE = 1 << 25,
};

enum : int32_t {
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 1 << 10,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 1 << 12,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1 << 27,
};

// ---------------------------------------------------------------------------
// Geometry and pixels

struct PF_LRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct PF_Point {
    int32_t h;
    int32_t v;
};

struct PF_RationalScale {
    int32_t num;
    uint32_t den;
};

// Alpha first in every depth.
struct PF_Pixel {
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// 16 bits per channel; white is 32768.
struct PF_Pixel16 {
    uint16_t alpha;
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

struct PF_PixelFloat {
    float alpha;
    float red;
    float green;
    float blue;
};

enum : PF_PixelFormat {
    PF_PixelFormat_ARGB32 = PF_FourCharCode("argb"),  // PF_Pixel
    PF_PixelFormat_ARGB64 = PF_FourCharCode("ae16"),  // PF_Pixel16
    PF_PixelFormat_ARGB128 = PF_FourCharCode("ae32"), // PF_PixelFloat
};

// ---------------------------------------------------------------------------
// Layers and worlds

enum : int32_t { PF_LayerDefault_NONE = 0, PF_LayerDefault_MYSELF = -1 };

// A layer parameter's value, and a world of pixels. The host says which
// pixel format a world holds through the world suite.
struct PF_LayerDef {
    int32_t layer_id;  // the host's leading word: non-zero while a layer is assigned
    void* data;        // the top row's first pixel; null when there are no pixels
    int32_t rowbytes;  // bytes from one row to the next
    int32_t width;
    int32_t height;
    int32_t dephault;  // PF_LayerDefault_* when registered as a parameter
};
using PF_EffectWorld = PF_LayerDef;

// ---------------------------------------------------------------------------
// Parameters

enum : PF_ParamType {
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_ARBITRARY_DATA = 11,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
};

// PF_ParamDef::flags
enum : int32_t {
    PF_ParamFlag_NONE = 0,
    PF_ParamFlag_CANNOT_TIME_VARY = 1 << 1,
    PF_ParamFlag_CANNOT_INTERP = 1 << 2,
    PF_ParamFlag_START_COLLAPSED = 1 << 5,
    PF_ParamFlag_SUPERVISE = 1 << 6,
};

// PF_ParamDef::ui_flags
enum : int32_t {
    PF_PUI_NONE = 0,
    PF_PUI_CONTROL = 1 << 1,  // the effect draws the control itself
    PF_PUI_DISABLED = 1 << 5, // greyed out in the effect controls
    PF_PUI_NO_ECW_UI = 1 << 6, // not shown in the effect controls
};

// PF_ParamDef::uu.change_flags
enum : int32_t { PF_ChangeFlag_NONE = 0, PF_ChangeFlag_CHANGED_VALUE = 1 };

constexpr int PF_MAX_EFFECT_PARAM_NAME_LEN = 31;
constexpr int PF_MAX_EFFECT_MSG_LEN = 255;
constexpr int PF_MAX_SLIDER_TEXT_LEN = 31;

struct PF_SliderDef {
    int32_t value;
    char value_str[PF_MAX_SLIDER_TEXT_LEN + 1];
    char value_desc[PF_MAX_SLIDER_TEXT_LEN + 1];
    int32_t valid_min;
    int32_t valid_max;
    int32_t slider_min;
    int32_t slider_max;
    int32_t dephault;
};

struct PF_FloatSliderDef {
    double value;
    double phase;
    char value_desc[PF_MAX_SLIDER_TEXT_LEN + 1];
    float valid_min;
    float valid_max;
    float slider_min;
    float slider_max;
    double dephault;
    int16_t precision;     // decimal places shown
    int16_t display_flags;
    uint32_t fs_flags;
    float curve_tolerance;
    PF_Boolean useExponent;
};

struct PF_CheckBoxDef {
    int32_t value;
    int32_t dephault;
    union {
        const char* nameptr; // the text beside the box
    } u;
};

struct PF_ColorDef {
    PF_Pixel value;
    PF_Pixel dephault;
};

// Choices count from 1.
struct PF_PopupDef {
    int32_t value;
    int16_t num_choices;
    int16_t dephault;
    union {
        const char* namesptr; // every choice followed by '|'
    } u;
};

// A value is in layer pixels, 16.16 fixed point, origin at the layer's
// top-left corner, scaled by the render's downsampling when handed over. A
// default is a position relative to the layer, in per cent of its width and
// height (16.16), so that it means the same place on every layer size; the
// host turns it into layer pixels when it first hands the value over.
struct PF_PointDef {
    PF_Fixed x_value;
    PF_Fixed y_value;
    PF_Boolean restrict_bounds;
    PF_Fixed x_dephault;
    PF_Fixed y_dephault;
};

// The value is a host handle whose meaning only the effect knows; the host
// copies, stores, compares and frees it through PF_Cmd_ARBITRARY_CALLBACK.
struct PF_ArbitraryDef {
    int16_t id;
    int16_t pad;
    PF_Handle dephault;
    PF_Handle value;
    void* refconPV; // handed back with every callback for this parameter
};

struct PF_ParamDef {
    // Kept apart, not overlaid: a command may mark a change on a parameter
    // whose identity it still reads.
    struct {
        int32_t id;
        int32_t change_flags;
    } uu;
    int32_t ui_flags;
    int16_t ui_width;
    int16_t ui_height;
    PF_ParamType param_type;
    char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    int32_t flags;
    union {
        PF_LayerDef ld;
        PF_SliderDef sd;
        PF_FloatSliderDef fs_d;
        PF_CheckBoxDef bd;
        PF_ColorDef cd;
        PF_PopupDef pd;
        PF_PointDef td;
        PF_ArbitraryDef arb_d;
    } u;
};

// ---------------------------------------------------------------------------
// Custom controls and events

enum : int32_t {
    PF_CustomEFlag_NONE = 0,
    PF_CustomEFlag_COMP = 1 << 0,
    PF_CustomEFlag_LAYER = 1 << 1,
    PF_CustomEFlag_EFFECT = 1 << 2,
    PF_CustomEFlag_PREVIEW = 1 << 3,
};

enum : int16_t { PF_UIAlignment_NONE = 0, PF_UIAlignment_TOP = 1, PF_UIAlignment_LEFT = 2 };

struct PF_CustomUIInfo {
    int32_t events; // PF_CustomEFlag_*
    int16_t comp_ui_width;
    int16_t comp_ui_height;
    int16_t comp_ui_alignment;
    int16_t layer_ui_width;
    int16_t layer_ui_height;
    int16_t layer_ui_alignment;
    int16_t preview_ui_width;
    int16_t preview_ui_height;
    int16_t preview_ui_alignment;
};

enum : int32_t { PF_Event_DO_CLICK = 2, PF_Event_DRAW = 4, PF_Event_ADJUST_CURSOR = 9 };

// PF_EventExtra::evt_out_flags
enum : int32_t { PF_EO_NONE = 0, PF_EO_HANDLED_EVENT = 1 };

struct PF_EffectWindowInfo {
    PF_ParamIndex index;    // the custom control the event is for
    PF_LRect current_frame; // where the control is drawn
};

struct PF_EventExtra {
    PF_ContextH contextH;
    int32_t event_type; // PF_Event_*
    PF_EffectWindowInfo effect_win;
    union {
        struct {
            PF_Point screen_point;
            int32_t num_clicks;
        } do_click;
        struct {
            PF_LRect update_rect;
        } draw;
        struct {
            PF_Point screen_point;
        } adjust_cursor;
    } u;
    int32_t evt_out_flags;
};

struct PF_UserChangedParamExtra {
    PF_ParamIndex param_index;
};

// ---------------------------------------------------------------------------
// Arbitrary data

enum : int32_t {
    PF_Arbitrary_NEW_FUNC = 0,
    PF_Arbitrary_DISPOSE_FUNC = 1,
    PF_Arbitrary_COPY_FUNC = 2,
    PF_Arbitrary_FLAT_SIZE_FUNC = 3,
    PF_Arbitrary_FLATTEN_FUNC = 4,
    PF_Arbitrary_UNFLATTEN_FUNC = 5,
    PF_Arbitrary_INTERP_FUNC = 6,
    PF_Arbitrary_COMPARE_FUNC = 7,
    PF_Arbitrary_PRINT_SIZE_FUNC = 8,
    PF_Arbitrary_PRINT_FUNC = 9,
    PF_Arbitrary_SCAN_FUNC = 10,
};

enum : int32_t { PF_ArbCompare_EQUAL = 0, PF_ArbCompare_LESS = 1, PF_ArbCompare_MORE = 2, PF_ArbCompare_NOT_EQUAL = 3 };

// One record per selector; each starts with the parameter's refconPV.
struct PF_ArbParamsExtra {
    int32_t which_function; // PF_Arbitrary_*
    PF_ParamIndex index;
    union {
        struct {
            void* refconPV;
            PF_Handle* arbPH;
        } new_func;
        struct {
            void* refconPV;
            PF_Handle arbH;
        } dispose_func;
        struct {
            void* refconPV;
            PF_Handle src_arbH;
            PF_Handle* dst_arbPH;
        } copy_func;
        struct {
            void* refconPV;
            PF_Handle arbH;
            uint64_t* flat_data_sizePLu;
        } flat_size_func;
        struct {
            void* refconPV;
            PF_Handle arbH;
            uint64_t buf_sizeLu;
            void* flat_dataPV;
        } flatten_func;
        struct {
            void* refconPV;
            uint64_t buf_sizeLu;
            const void* flat_dataPV;
            PF_Handle* arbPH;
        } unflatten_func;
        struct {
            void* refconPV;
            PF_Handle left_arbH;
            PF_Handle right_arbH;
            double fraction;
            PF_Handle* interpPH;
        } interp_func;
        struct {
            void* refconPV;
            PF_Handle a_arbH;
            PF_Handle b_arbH;
            int32_t* compareP; // PF_ArbCompare_*
        } compare_func;
        struct {
            void* refconPV;
            PF_Handle arbH;
            uint64_t* print_sizePLu;
        } print_size_func;
        struct {
            void* refconPV;
            PF_Handle arbH;
            uint64_t print_sizeLu;
            char* print_bufferPC;
        } print_func;
        struct {
            void* refconPV;
            const char* bufPC;
            uint64_t bytes_to_scanLu;
            PF_Handle* arbPH;
        } scan_func;
    } u;
};

// ---------------------------------------------------------------------------
// Smart rendering

enum : int32_t { PF_Field_FRAME = 0, PF_Field_UPPER = 1, PF_Field_LOWER = 2 };

struct PF_RenderRequest {
    PF_LRect rect;
    int32_t field;        // PF_Field_*
    int32_t channel_mask;
    PF_Boolean preserve_rgb_of_zero_alpha;
};

struct PF_CheckoutResult {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
};

struct PF_PreRenderInput {
    PF_RenderRequest output_request;
};

struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    void* pre_render_data; // handed back in PF_SmartRenderInput
    void (*delete_pre_render_data_func)(void* pre_render_data);
};

struct PF_PreRenderCallbacks {
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, int32_t checkout_id,
                             const PF_RenderRequest* request, int32_t what_time, int32_t time_step, uint32_t time_scale,
                             PF_CheckoutResult* result);
};

struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
};

struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
    void* pre_render_data;
};

struct PF_SmartRenderCallbacks {
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, int32_t checkout_id, PF_EffectWorld** pixels);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, int32_t checkout_id);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
};

struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input;
    PF_SmartRenderCallbacks* cb;
};

// ---------------------------------------------------------------------------
// Suites: tables of functions the host lends by name and version. Each suite
// type names itself; the basic suite hands them out.

struct PF_BasicSuite {
    PF_Err (*acquire_suite)(const char* name, int32_t version, const void** suite);
    PF_Err (*release_suite)(const char* name, int32_t version);
};

struct PF_HandleSuite2 {
    static constexpr const char* name = "PF Handle Suite";
    static constexpr int32_t version = 2;
    PF_Handle (*host_new_handle)(uint64_t size);
    void* (*host_lock_handle)(PF_Handle handle); // null when it cannot be locked
    void (*host_unlock_handle)(PF_Handle handle);
    void (*host_dispose_handle)(PF_Handle handle);
    uint64_t (*host_get_handle_size)(PF_Handle handle);
    PF_Err (*host_resize_handle)(uint64_t new_size, PF_Handle* handle);
};

struct PF_WorldSuite2 {
    static constexpr const char* name = "PF World Suite";
    static constexpr int32_t version = 2;
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* format);
};

struct PF_ParamUtilsSuite3 {
    static constexpr const char* name = "PF Param Utils Suite";
    static constexpr int32_t version = 3;
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex index, const PF_ParamDef* def);
};

struct PF_AppSuite6 {
    static constexpr const char* name = "PF AE App Suite";
    static constexpr int32_t version = 6;
    PF_Err (*PF_GetMouse)(PF_ContextH context, PF_Point* mouse);
};

struct PF_AdvItemSuite1 {
    static constexpr const char* name = "PF AE Adv Item Suite";
    static constexpr int32_t version = 1;
    PF_Err (*PF_EffectIsActiveOrEnabled)(PF_ContextH context, PF_Boolean* enabled);
};

using DRAWBOT_DrawRef = struct DRAWBOT_Drawing*;
using DRAWBOT_SupplierRef = struct DRAWBOT_Supplier*;
using DRAWBOT_SurfaceRef = struct DRAWBOT_Surface*;
using DRAWBOT_ImageRef = struct DRAWBOT_Image*;
using DRAWBOT_PathRef = struct DRAWBOT_Path*;
using DRAWBOT_ObjectRef = void*;

struct DRAWBOT_PointF32 {
    float x;
    float y;
};

enum : int32_t { kDRAWBOT_PixelLayout_32BGRA_Straight = 6 };

struct PF_EffectCustomUISuite1 {
    static constexpr const char* name = "PF Effect Custom UI Suite";
    static constexpr int32_t version = 1;
    PF_Err (*PF_GetDrawingReference)(PF_ContextH context, DRAWBOT_DrawRef* reference);
};

struct DRAWBOT_DrawSuite1 {
    static constexpr const char* name = "DRAWBOT Draw Suite";
    static constexpr int32_t version = 1;
    PF_Err (*GetSupplier)(DRAWBOT_DrawRef reference, DRAWBOT_SupplierRef* supplier);
    PF_Err (*GetSurface)(DRAWBOT_DrawRef reference, DRAWBOT_SurfaceRef* surface);
};

struct DRAWBOT_SupplierSuite1 {
    static constexpr const char* name = "DRAWBOT Supplier Suite";
    static constexpr int32_t version = 1;
    PF_Err (*NewImageFromBuffer)(DRAWBOT_SupplierRef supplier, int32_t width, int32_t height, int32_t row_bytes,
                                 int32_t pixel_layout, const void* pixels, DRAWBOT_ImageRef* image);
    PF_Err (*ReleaseObject)(DRAWBOT_ObjectRef object);
};

struct DRAWBOT_SurfaceSuite2 {
    static constexpr const char* name = "DRAWBOT Surface Suite";
    static constexpr int32_t version = 2;
    PF_Err (*DrawImage)(DRAWBOT_SurfaceRef surface, DRAWBOT_ImageRef image, const DRAWBOT_PointF32* origin,
                        float opacity);
};

struct DRAWBOT_PathSuite1 {
    static constexpr const char* name = "DRAWBOT Path Suite";
    static constexpr int32_t version = 1;
    PF_Err (*MoveTo)(DRAWBOT_PathRef path, float x, float y);
    PF_Err (*LineTo)(DRAWBOT_PathRef path, float x, float y);
};

struct AEGP_UtilitySuite13 {
    static constexpr const char* name = "AEGP Utility Suite";
    static constexpr int32_t version = 13;
    PF_Err (*AEGP_GetMainHWND)(uintptr_t* main_window); // the host's main window
};

// The host's desktop services for the effect's own window: owner, enabling,
// raising, title bar and message boxes, all named by window-system handles.
struct PF_HostWindowSuite1 {
    static constexpr const char* name = "Glimmerdrome Host Window Suite";
    static constexpr int32_t version = 1;
    PF_Err (*set_owner)(uintptr_t owner, uintptr_t window);
    PF_Err (*enable_window)(uintptr_t window, PF_Boolean enable);
    PF_Err (*set_foreground_window)(uintptr_t window);
    PF_Err (*set_dark_title_bar)(uintptr_t window, PF_Boolean dark);
    // kind 1: warning, 2: error
    PF_Err (*show_message_box)(const char* text, const char* caption, int32_t kind);
};

// ---------------------------------------------------------------------------
// Host callbacks passed with every command

// PF_UtilCallbacks::get_platform_data selectors
enum : int32_t {
    // The plug-in file's full path as UTF-16 code units into a buffer of
    // PF_PLATFORM_PATH_UNITS units, ending at the first zero unit if one fits.
    PF_PlatData_EXE_FILE_PATH_W = 1,
};
constexpr int PF_PLATFORM_PATH_UNITS = 260;

struct PF_InteractCallbacks {
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, int32_t what_time, int32_t time_step,
                             uint32_t time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    // index -1 appends. The host copies what it keeps before returning.
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, const PF_ParamDef* def);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, const PF_CustomUIInfo* info);
};

struct PF_AnsiCallbacks {
    // printf-style; a negative result means nothing was written.
    int (*sprintf)(char* buffer, const char* format, ...);
};

struct PF_UtilCallbacks {
    PF_AnsiCallbacks ansi;
    PF_Err (*get_platform_data)(PF_ProgPtr effect_ref, int32_t which, void* data);
    PF_Err (*get_pixel_data8)(PF_EffectWorld* world, PF_Pixel** pixels);
    PF_Err (*get_pixel_data16)(PF_EffectWorld* world, PF_Pixel16** pixels);
    void (*host_dispose_handle)(PF_Handle handle);
};

struct PF_InData {
    PF_InteractCallbacks inter;
    const PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    const PF_BasicSuite* basic_suite;
    int32_t appl_id; // PF_APPL_ID_*
    struct {
        int16_t major;
        int16_t minor;
    } version; // the host's effect API version
    int32_t width;  // the effect's layer at full resolution
    int32_t height;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    int32_t current_time;
    int32_t time_step;
    uint32_t time_scale;
};

struct PF_OutData {
    uint32_t my_version;
    int32_t num_params; // the input layer included
    int32_t out_flags;
    int32_t out_flags2;
    char return_msg[PF_MAX_EFFECT_MSG_LEN + 1]; // shown by the host after the command
};

// ---------------------------------------------------------------------------
// Entry points and the property list

// Called once per plug-in file while the host scans its plug-in folders.
using PF_RegisterEffectCallback = PF_Err (*)(PF_PluginRef plugin, const char* name, const char* match_name,
                                             const char* category, const char* entry_point, int32_t kind,
                                             int32_t api_major, int32_t api_minor, int32_t reserved_info,
                                             const char* support_url);

using PF_PluginDataEntryFunction = PF_Err (*)(PF_PluginRef plugin, PF_RegisterEffectCallback register_effect,
                                              const PF_BasicSuite* basic_suite, const char* host_name,
                                              const char* host_version);

using PF_EffectMainFunction = PF_Err (*)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                         PF_LayerDef* output, void* extra);

// A resource the host reads from the plug-in file before loading it.
struct PF_ResourceRecord {
    int32_t type; // four-character code
    int32_t id;
    int32_t language;
    uint32_t size;
    const uint8_t* bytes;
};

constexpr int32_t PF_RESOURCE_TYPE_PIPL = PF_FourCharCode("PIPL");

// The names under which a plug-in file exports its entry points and its
// property list (a PF_ResourceRecord).
constexpr const char* PF_EFFECT_MAIN_SYMBOL = "EffectMain";
constexpr const char* PF_DATA_ENTRY_SYMBOL = "PluginDataEntryFunction2";
constexpr const char* PF_PIPL_SYMBOL = "EffectPiplResource";
