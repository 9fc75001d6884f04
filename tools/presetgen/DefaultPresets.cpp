#include "DefaultPresets.h"

#include "parameters/Ghost.h"

namespace {
using Pair = LinkedPair<float>;

// Most ghosts sit across the centre from their light, as reflections between
// lens elements do; "Ghost Distance" then says how far out along that line.
std::shared_ptr<Ghost> reflectedGhost(const std::string& name, float distance)
{
    auto ghost = std::make_shared<Ghost>(name);
    ghost->mirrorMode->setValueUnrecorded(MirrorDiagonally);
    ghost->distance->setValueUnrecorded(distance);
    return ghost;
}

// A sharp copy of the aperture: a small kernel keeps the blade edges.
std::shared_ptr<Ghost> aperturePolygon()
{
    auto ghost = reflectedGhost("Aperture Polygon", 0.55f);
    ghost->dimensions->setValueUnrecorded(Pair(0.12f, 0.12f, true));
    ghost->color->setValueUnrecorded(Color(0.55f, 1.0f, 0.6f, 1.0f));
    ghost->brightness->setValueUnrecorded(0.5f);
    return ghost;
}

// A large, faint disc, bent round and brighter toward its middle.
std::shared_ptr<Ghost> largeSoftDisc()
{
    auto ghost = reflectedGhost("Large Soft Disc", 0.3f);
    ghost->dimensions->setValueUnrecorded(Pair(0.35f, 0.35f, true));
    ghost->bending->setValueUnrecorded(2.0f);
    ghost->applyGradient->setValueUnrecorded(true);
    ghost->gradientLength->setValueUnrecorded(1.2f);
    ghost->gradientStrength->setValueUnrecorded(0.6f);
    ghost->color->setValueUnrecorded(Color(1.0f, 0.75f, 0.45f, 1.0f));
    ghost->brightness->setValueUnrecorded(0.35f);
    return ghost;
}

// A small bright disc on the light's own side of the centre.
std::shared_ptr<Ghost> smallDisc()
{
    auto ghost = std::make_shared<Ghost>("Small Disc");
    ghost->distance->setValueUnrecorded(0.7f);
    ghost->dimensions->setValueUnrecorded(Pair(0.05f, 0.05f, true));
    ghost->bending->setValueUnrecorded(3.0f);
    ghost->color->setValueUnrecorded(Color(0.7f, 0.85f, 1.0f, 1.0f));
    ghost->brightness->setValueUnrecorded(0.9f);
    return ghost;
}

// In polar coordinates a kernel that is wide in angle and thin in radius
// spreads the light round the centre into a ring.
std::shared_ptr<Ghost> thinRing()
{
    auto ghost = std::make_shared<Ghost>("Thin Ring");
    ghost->polar->setValueUnrecorded(true);
    ghost->distance->setValueUnrecorded(0.6f);
    ghost->dimensions->setValueUnrecorded(Pair(1.0f, 0.015f));
    ghost->color->setValueUnrecorded(Color(0.6f, 0.8f, 1.0f, 1.0f));
    ghost->brightness->setValueUnrecorded(0.4f);
    return ghost;
}

// Only part of the way round, and squeezed: an arc across the centre.
std::shared_ptr<Ghost> wideArc()
{
    auto ghost = reflectedGhost("Wide Arc", 0.9f);
    ghost->polar->setValueUnrecorded(true);
    ghost->polarStretching->setValueUnrecorded(0.3f);
    ghost->dimensions->setValueUnrecorded(Pair(0.35f, 0.04f));
    ghost->color->setValueUnrecorded(Color(1.0f, 0.6f, 0.9f, 1.0f));
    ghost->brightness->setValueUnrecorded(0.45f);
    return ghost;
}

// Scattered copies of the aperture along the light's line through the centre.
std::shared_ptr<Ghost> apertureChain()
{
    auto ghost = reflectedGhost("Aperture Chain", 0.8f);
    ghost->multiplicityType->setValueUnrecorded(Multiple);
    ghost->multiCount->setValueUnrecorded(6);
    ghost->multiSpread->setValueUnrecorded(0.8f);
    ghost->multiBrightnessVariation->setValueUnrecorded(0.6f);
    ghost->multiColorVariation->setValueUnrecorded(0.4f);
    ghost->multiSeed->setValueUnrecorded(7);
    ghost->dimensions->setValueUnrecorded(Pair(0.06f, 0.06f, true));
    ghost->brightness->setValueUnrecorded(0.6f);
    return ghost;
}

// Rays from the centre, smeared out of a small bright core.
std::shared_ptr<Ghost> radialStreaks()
{
    auto ghost = std::make_shared<Ghost>("Radial Streaks");
    ghost->centerLines->setValueUnrecorded(true);
    ghost->centerLinesScale->setValueUnrecorded(150.0f);
    ghost->centerLinesDistance->setValueUnrecorded(0.4f);
    ghost->centerLinesThreshold->setValueUnrecorded(0.68f);
    ghost->centerLinesBrightness->setValueUnrecorded(0.8f);
    ghost->centerLinesDarkness->setValueUnrecorded(0.3f);
    ghost->centerLinesDarknessGamma->setValueUnrecorded(1.2f);
    ghost->dimensions->setValueUnrecorded(Pair(0.03f, 0.03f, true));
    ghost->color->setValueUnrecorded(Color(1.0f, 0.9f, 0.8f, 1.0f));
    ghost->brightness->setValueUnrecorded(0.7f);
    return ghost;
}

// A halo round the centre, split into a spectrum.
std::shared_ptr<Ghost> dispersedHalo()
{
    auto ghost = std::make_shared<Ghost>("Dispersed Halo");
    ghost->applyBlackHoleDistortion->setValueUnrecorded(true);
    ghost->blackHoleMaskStrength->setValueUnrecorded(5.0f);
    ghost->dispersion->setValueUnrecorded(true);
    ghost->dispersionType->setValueUnrecorded(Radial);
    ghost->dispersionAmount->setValueUnrecorded(1.5f);
    ghost->dispersionIterations->setValueUnrecorded(80);
    ghost->dimensions->setValueUnrecorded(Pair(0.08f, 0.08f, true));
    ghost->brightness->setValueUnrecorded(0.5f);
    return ghost;
}

// A disc clipped by the lens opening, as toward the edge of the frame.
std::shared_ptr<Ghost> catEyeDisc()
{
    auto ghost = reflectedGhost("Cat Eye Disc", 0.75f);
    ghost->dynamicMask->setValueUnrecorded(true);
    ghost->dynamicMaskSize->setValueUnrecorded(Pair(0.8f, 0.8f, true));
    ghost->dynamicMaskDistance->setValueUnrecorded(1.5f);
    ghost->dimensions->setValueUnrecorded(Pair(0.18f, 0.18f, true));
    ghost->color->setValueUnrecorded(Color(0.8f, 0.6f, 1.0f, 1.0f));
    ghost->brightness->setValueUnrecorded(0.45f);
    return ghost;
}

// A kernel that is wide and flat draws a horizontal streak through the light.
std::shared_ptr<Ghost> anamorphicStreak()
{
    auto ghost = std::make_shared<Ghost>("Anamorphic Streak");
    ghost->dimensions->setValueUnrecorded(Pair(1.0f, 0.01f));
    ghost->dispersion->setValueUnrecorded(true);
    ghost->dispersionType->setValueUnrecorded(Horizontal);
    ghost->dispersionAmount->setValueUnrecorded(0.6f);
    ghost->dispersionSaturation->setValueUnrecorded(0.5f);
    ghost->color->setValueUnrecorded(Color(0.35f, 0.55f, 1.0f, 1.0f));
    ghost->brightness->setValueUnrecorded(0.8f);
    return ghost;
}
} // namespace

std::vector<std::shared_ptr<Ghost>> makeDefaultGhosts()
{
    return {aperturePolygon(), largeSoftDisc(), smallDisc(),    thinRing(),   wideArc(),
            apertureChain(),   radialStreaks(), dispersedHalo(), catEyeDisc(), anamorphicStreak()};
}

std::vector<GhostGroupPreset> defaultGhostGroups()
{
    return {
        {"default", {"Aperture Polygon", "Large Soft Disc", "Small Disc", "Thin Ring", "Dispersed Halo"}},
        {"Vintage Zoom", {"Aperture Chain", "Wide Arc", "Cat Eye Disc", "Large Soft Disc", "Radial Streaks"}},
        {"Anamorphic", {"Anamorphic Streak", "Thin Ring", "Small Disc", "Aperture Polygon"}},
    };
}
