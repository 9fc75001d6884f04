#include "interface/KeyAdjustment.h"

#include "interface/ImGuiLayer.h"
#include "parameters/Parameter.h"

#include <imgui.h>

#include <algorithm>

namespace {

constexpr float keyAdjustmentRate = 900.0f;

} // namespace

void adjustWhileKeyDown(Parameter<float>& parameter, float step, SDL_Scancode key, bool ctrl, bool shift, bool alt)
{
    if (step == 0.0f || !ImGui::IsScancodeDown(key))
        return;
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl != ctrl || io.KeyShift != shift || io.KeyAlt != alt)
        return;
    parameter.setValue(parameter.value + step * io.DeltaTime * keyAdjustmentRate);
    parameter.setValue(std::clamp(parameter.value, parameter.minimum, parameter.maximum));
}
