/*
 * Builds a ghost's parameters with their defaults and ranges, registering each through
 * addParameter so that the named member and the ordered list share one object. The first ghost
 * made in the process also checks that no two parameter names repeat. Copying a ghost runs the
 * name constructor to get fresh parameter objects, then pairs them with the source's by list
 * position and copies values through copyParameterValue.
 */
#include "parameters/Ghost.h"

#include "core/AppState.h"
#include "core/Messages.h"

#include <set>

// Starts true, so only the first ghost constructed in the process runs the duplicate-name scan;
// every later ghost skips it.
bool ghostNameCheckPending = true;

namespace {

using FloatPair = LinkedPair<float>;

} // namespace

// Every ghost, copies included, draws a new id from the app-wide counter.
Ghost::Ghost(std::string ghostName) : id(getAppState().nextObjectId++)
{
    // The name starts as a placeholder and is replaced below; its NoRender flag keeps name edits
    // from requesting a render.
    addParameter(name, makeParameter<std::string>("Ghost Name", "Untitled Ghost", ParameterFlags::NoRender));
    addParameter(visibility, makeParameter("Ghost Visibility", true));
    addParameter(multiplicityType, makeParameter("Ghost Multiplicity Type", Single));
    addParameter(outsideMask, makeParameter("Ghost Outside Mask", false));
    addParameter(outsideMaskSize, makeParameter("Ghost Outside Mask Size", 1.0f, 0.0f, 1.0f));
    addParameter(outsideMaskSmoothness, makeParameter("Ghost Outside Mask Smoothness", 0.5f, 0.0f, 1.0f));
    addParameter(dynamicMask, makeParameter("Ghost Dynamic Mask", false));
    // The two-argument pair constructor leaves connected false, so the mask's two sizes start
    // unlinked, each bounded separately from 0.1 to 1.
    addParameter(dynamicMaskSize, makeParameter("Ghost Dynamic Mask Size", FloatPair(1, 1), FloatPair(0.1f, 0.1f), FloatPair(1, 1)));
    addParameter(dynamicMaskDistance, makeParameter("Ghost Dynamic Mask Distance", 2.0f, 0.01f, 3.0f));
    addParameter(multiCount, makeParameter("Multi Ghost Count", 10, 1, 30));
    addParameter(multiMirrorAxis, makeParameter("Multi Ghost Mirror Axis", MirrorAxisCenter));
    addParameter(multiBrightnessVariation, makeParameter("Multi Ghost Brightness Variation", 0.5f, 0.0f, 1.0f));
    addParameter(multiColorVariation, makeParameter("Multi Ghost Color Variation", 0.0f, 0.0f, 1.0f));
    addParameter(multiSpread, makeParameter("Multi Ghost Spread", 1.0f, 0.0f, 1.0f));
    addParameter(multiSeed, makeParameter("Multi Ghost Seed", 0, 0, 1000));
    addParameter(polar, makeParameter("Ghost Polar", false));
    addParameter(polarStretching, makeParameter("Ghost Polar Stretching", 0.0f, -0.7f, 0.7f));
    addParameter(insideMask, makeParameter("Ghost Inside Mask", false));
    addParameter(insideMaskSize, makeParameter("Ghost Inside Mask Size", 0.5f, 0.0f, 1.0f));
    addParameter(insideMaskSmoothness, makeParameter("Ghost Inside Mask Smoothness", 0.35f, 0.0f, 1.0f));
    addParameter(applyBlackHoleDistortion, makeParameter("Ghost Apply Black Hole Distortion", false));
    addParameter(blackHoleMaskStrength, makeParameter("Ghost Black Hole Mask Strength", 7.0f, 1.0f, 15.0f));
    addParameter(centerLines, makeParameter("Ghost Center Lines", false));
    addParameter(centerLinesScale, makeParameter("Ghost Center Lines Scale", 100.0f, 1.0f, 500.0f));
    addParameter(centerLinesDistance, makeParameter("Ghost Center Lines Distance", 0.33f, -1.0f, 1.0f));
    addParameter(centerLinesThreshold, makeParameter("Ghost Center Lines Threshold", 0.72f, 0.0f, 1.0f));
    addParameter(centerLinesBrightness, makeParameter("Ghost Center Lines Brightness", 0.5f, 0.0f, 1.0f));
    addParameter(centerLinesDarkness, makeParameter("Ghost Center Lines Darkness", 0.5f, 0.0f, 1.0f));
    addParameter(centerLinesDarknessGamma, makeParameter("Ghost Center Lines Darkness Gamma", 1.0f, 0.0f, 5.0f));
    addParameter(applyGradient, makeParameter("Ghost Apply Gradient", false));
    addParameter(gradientType, makeParameter("Ghost Gradient Type", GradientRadial));
    addParameter(gradientCenter, makeParameter("Ghost Gradient Center", FloatPair(0, 0), FloatPair(-1, -1), FloatPair(1, 1)));
    addParameter(gradientLength, makeParameter("Ghost Gradient Length", 1.0f, 0.01f, 3.0f));
    addParameter(gradientRotation, makeParameter("Ghost Gradient Rotation", 0, 0, 360));
    addParameter(invertGradient, makeParameter("Invert Gradient", false));
    addParameter(gradientStrength, makeParameter("Ghost Gradient Strength", 0.8f, 0.0f, 1.0f));
    addParameter(distance, makeParameter("Ghost Distance", 1.0f, 0.07f, 1.0f));
    addParameter(distortion, makeParameter("Ghost Distortion", 0.0f, -0.4f, 3.0f));
    addParameter(dimensions,
                 makeParameter("Ghost Dimensions", FloatPair(0.25f, 0.25f), FloatPair(0.005f, 0.005f), FloatPair(1, 1)));
    addParameter(color, makeParameter("Ghost Color", Color(1, 1, 1, 1)));
    addParameter(brightness, makeParameter("Ghost Brightness", 1.0f, 0.0f, 2.0f));
    addParameter(brightnessExponent, makeParameter("Ghost Brightness Exponent", 1, 1, 10));
    addParameter(bending, makeParameter("Ghost Bending", 0.0f, 0.0f, 10.0f));
    addParameter(offset, makeParameter("Ghost Offset", FloatPair(0, 0), FloatPair(-2, -2), FloatPair(2, 2)));
    addParameter(size, makeParameter("Ghost Size", FloatPair(1, 1), FloatPair(0, 0), FloatPair(3, 3)));
    addParameter(mirrorMode, makeParameter("Ghost Mirror Mode", NoMirror));
    addParameter(dispersion, makeParameter("Ghost Dispersion", false));
    addParameter(dispersionType, makeParameter("Ghost Dispersion Type", Radial));
    addParameter(dispersionAmount, makeParameter("Ghost Dispersion Amount", 0.2f, 0.0f, 10.0f));
    addParameter(dispersionIterations, makeParameter("Ghost Dispersion Iterations", 50, 10, 200));
    addParameter(dispersionSaturation, makeParameter("Ghost Dispersion Saturation", 1.0f, 0.0f, 1.0f));
    // The selected tab is a parameter, so the copy loop carries it over with the rest, but
    // NoRender keeps tab switches from requesting a render.
    addParameter(selectedTab, makeParameter("Selected Tab", TabGeneral, ParameterFlags::NoRender));

    // Unrecorded, so building a ghost leaves no undo entry; name carries NoRender, so no render is
    // requested either, and a ghostName equal to the placeholder changes nothing.
    name->setValueUnrecorded(ghostName);

    if (ghostNameCheckPending) {
        ghostNameCheckPending = false;
        std::set<std::string> seen;
        for (const ParameterVariant& parameter : parameters) {
            std::string parameterName = getParameterName(parameter);
            // insert reports false when the name is already in the set, so a name used three times
            // sends two errors.
            if (!seen.insert(parameterName).second)
                sendMessage(Error, "Ghost creation", "Ghost has 2 parameters with the same name: " + parameterName);
        }
    }
}

// Delegating gives the copy its own id and parameter objects; the loop then overwrites their
// values, the name included, so copying a ghost named A yields a second ghost named A.
Ghost::Ghost(const Ghost& other) : Ghost("Ghost Copy")
{
    // On a size mismatch the copy keeps its defaults and the name Ghost Copy.
    if (parameters.size() != other.parameters.size()) {
        sendMessage(Warning, "Ghost duplication", "Ghost parameter lists are not the same size!");
        return;
    }
    // Pairing is by position, so both ghosts must have been built with their addParameter calls in
    // the same order.
    for (size_t i = 0; i < parameters.size(); ++i)
        copyParameterValue(parameters[i], other.parameters[i]);
}

Ghost::~Ghost() = default;

void copyParameterValue(ParameterVariant& target, const ParameterVariant& source)
{
    // index() identifies the variant alternative, so parameters of different types are reported
    // and skipped, not copied.
    if (target.index() != source.index()) {
        sendMessage(Warning, "Ghost duplication", "Ghost parameter types do not match!");
        return;
    }
    std::visit(
        [&](auto& held) {
            using Pointer = std::decay_t<decltype(held)>;
            // The index check above guarantees that source holds the same alternative, so std::get
            // cannot throw here.
            const Pointer& from = std::get<Pointer>(source);
            // A null pointer on either side leaves the target unchanged.
            if (held && from)
                held->copyFrom(*from);
        },
        target);
}
