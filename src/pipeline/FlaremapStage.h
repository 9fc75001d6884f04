#pragma once
// Stage 3: the light sources of the flare at the project resolution, and
// their energy.

#include <cstdint>
#include <memory>

class InputSignature;
class TextureVK;

extern std::shared_ptr<TextureVK> flaremapSourceTexture;
extern std::shared_ptr<TextureVK> flaremapTexture;

// The energy of the flaremap the stage's last run made (0 before the first).
// The stage measures it on every run without waiting for the device; the
// first call after the run reads the sum (and waits), so a render whose
// stages never ask (no deflicker) never waits for it. Kept in 64 bits: a
// bright flaremap at a large resolution exceeds 32 bits, and the glow's
// deflicker target is 14 times this.
uint64_t flaremapEnergy();

// The inputs of the published flaremap; changing when the slot holds a
// texture the stage did not make, or one made from an input texture.
InputSignature flaremapSignature();

void runFlaremapStage();
