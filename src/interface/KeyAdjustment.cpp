/*
 * Moves a float parameter while a key is held with exactly the given modifiers, by step x frame
 * seconds x 900, then clamps it into its range.
 */
#include "interface/ImGuiLayer.h"
#include "parameters/Parameter.h"

#include <imgui.h>

#include <algorithm>

namespace {

// The rate follows the frame time, not the frame count.
constexpr float keyAdjustmentRate = 900.0f;

} // namespace

template <class T>
void Parameter<T>::adjustWhileKeyDown(float step, int key, bool ctrl, bool shift, bool alt)
{
    if (step == 0.0f || !ImGui::IsScancodeDown(static_cast<SDL_Scancode>(key)))
        return;
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl != ctrl || io.KeyShift != shift || io.KeyAlt != alt)
        return;
    // E.g. step 0.01 at 60 frames per second gives 0.01 x 0.0167 x 900 ≈ 0.15 per frame, or 9 per
    // second.
    setValue(value + step * io.DeltaTime * keyAdjustmentRate);
    setValue(std::clamp(value, minimum, maximum));
}

template void Parameter<float>::adjustWhileKeyDown(float, int, bool, bool, bool);
