#pragma once
// Who the effect is: the same values go into the property list, the
// registration call and the global set-up.

#include "plugin/HostInterface.h"

#include <cstdint>

namespace pluginIdentity {

constexpr const char* effectName = "Glimmerdrome (1.1.0)"; // also the match name
constexpr const char* category = "Torvane Effects";
constexpr const char* entryPointName = "EffectMain";
constexpr const char* hostName = "After Effects";
constexpr int32_t kind = PF_KIND_EFFECT;
constexpr int16_t specVersionMajor = 13;
constexpr int16_t specVersionMinor = 28;
constexpr int32_t reservedInfo = 8;
constexpr const char* supportAddress = "https://torvane.example/glimmerdrome/support";
constexpr const char* aboutText = "Glimmerdrome 1.1.0 by Torvane Effects";
constexpr const char* edition = "After-Effects";

constexpr uint32_t versionWord = PF_VersionWord(1, 1, 0, PF_Stage_BETA, 1);
static_assert(versionWord == 0x88401);

constexpr int32_t globalOutFlags = PF_OutFlag_PIX_INDEPENDENT | PF_OutFlag_CUSTOM_UI | PF_OutFlag_DEEP_COLOR_AWARE;
constexpr int32_t globalOutFlags2 = PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE |
                                    PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
static_assert(globalOutFlags == 0x02008400 && globalOutFlags2 == 0x08001400);

} // namespace pluginIdentity
