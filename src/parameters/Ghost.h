/*
 * Each parameter is made in the constructor and handed to addParameter, which stores it both in
 * its named member and at the end of parameters, so the two views refer to the same object. Code
 * that reads one setting uses the members; code that walks every setting, such as the copy
 * constructor, uses the vector. Copy assignment is removed, which leaves the copy constructor as
 * the only way to duplicate a ghost.
 */
#pragma once
// One flare element: 52 parameters in a fixed order, reachable both as named
// members and as an ordered list (files and copies go by the list).

#include "parameters/Parameter.h"

#include <memory>
#include <string>
#include <vector>

class Ghost {
public:
    // Sets the name parameter to name without an undo entry; the remaining parameters take their
    // defaults.
    explicit Ghost(std::string name);
    // A deep copy: a new id and new parameter objects with the same values,
    // names, ranges and flags, and no favourites.
    Ghost(const Ghost& other);
    // Member-wise assignment would copy the shared pointers and leave two ghosts editing the same
    // parameter objects, so assignment is not offered.
    Ghost& operator=(const Ghost&) = delete;
    ~Ghost();

    int getId() const { return id; }
    // Reads name directly; the constructor sets name before anything else, so it is non-null on
    // any constructed ghost.
    std::string getName() const { return name->value; }

    // T is deduced from both arguments, so the member's type must match the parameter made for it;
    // the returned pointer refers to the same object as the member.
    template <class T>
    std::shared_ptr<Parameter<T>> addParameter(std::shared_ptr<Parameter<T>>& member,
                                               std::shared_ptr<Parameter<T>> parameter)
    {
        // Appending fixes the parameter's position in the list, and copies rely on that position
        // to pair parameters.
        parameters.push_back(ParameterVariant(parameter));
        member = parameter;
        return member;
    }

    // Taken from the app-wide object counter and not carried over by the copy constructor, so a
    // copied ghost differs by id.
    int id;
    // Holds one entry per addParameter call, in call order; each entry shares its object with a
    // named member.
    std::vector<ParameterVariant> parameters;

    std::shared_ptr<Parameter<std::string>> name;
    std::shared_ptr<Parameter<bool>> visibility;
    std::shared_ptr<Parameter<GhostMultiplicityType>> multiplicityType;
    std::shared_ptr<Parameter<bool>> outsideMask;
    std::shared_ptr<Parameter<float>> outsideMaskSize;
    std::shared_ptr<Parameter<float>> outsideMaskSmoothness;
    std::shared_ptr<Parameter<bool>> dynamicMask;
    std::shared_ptr<Parameter<LinkedPair<float>>> dynamicMaskSize;
    std::shared_ptr<Parameter<float>> dynamicMaskDistance;
    std::shared_ptr<Parameter<int>> multiCount;
    std::shared_ptr<Parameter<MultiGhostMirrorAxis>> multiMirrorAxis;
    std::shared_ptr<Parameter<float>> multiBrightnessVariation;
    std::shared_ptr<Parameter<float>> multiColorVariation;
    std::shared_ptr<Parameter<float>> multiSpread;
    std::shared_ptr<Parameter<int>> multiSeed;
    std::shared_ptr<Parameter<bool>> polar;
    std::shared_ptr<Parameter<float>> polarStretching;
    std::shared_ptr<Parameter<bool>> insideMask;
    std::shared_ptr<Parameter<float>> insideMaskSize;
    std::shared_ptr<Parameter<float>> insideMaskSmoothness;
    std::shared_ptr<Parameter<bool>> applyBlackHoleDistortion;
    std::shared_ptr<Parameter<float>> blackHoleMaskStrength;
    std::shared_ptr<Parameter<bool>> centerLines;
    std::shared_ptr<Parameter<float>> centerLinesScale;
    std::shared_ptr<Parameter<float>> centerLinesDistance;
    std::shared_ptr<Parameter<float>> centerLinesThreshold;
    std::shared_ptr<Parameter<float>> centerLinesBrightness;
    std::shared_ptr<Parameter<float>> centerLinesDarkness;
    std::shared_ptr<Parameter<float>> centerLinesDarknessGamma;
    std::shared_ptr<Parameter<bool>> applyGradient;
    std::shared_ptr<Parameter<GhostGradientType>> gradientType;
    std::shared_ptr<Parameter<LinkedPair<float>>> gradientCenter;
    std::shared_ptr<Parameter<float>> gradientLength;
    std::shared_ptr<Parameter<int>> gradientRotation;
    std::shared_ptr<Parameter<bool>> invertGradient;
    std::shared_ptr<Parameter<float>> gradientStrength;
    std::shared_ptr<Parameter<float>> distance;
    std::shared_ptr<Parameter<float>> distortion;
    std::shared_ptr<Parameter<LinkedPair<float>>> dimensions;
    std::shared_ptr<Parameter<Color>> color;
    std::shared_ptr<Parameter<float>> brightness;
    std::shared_ptr<Parameter<int>> brightnessExponent;
    std::shared_ptr<Parameter<float>> bending;
    std::shared_ptr<Parameter<LinkedPair<float>>> offset;
    std::shared_ptr<Parameter<LinkedPair<float>>> size;
    std::shared_ptr<Parameter<GhostMirrorMode>> mirrorMode;
    std::shared_ptr<Parameter<bool>> dispersion;
    std::shared_ptr<Parameter<DispersionType>> dispersionType;
    std::shared_ptr<Parameter<float>> dispersionAmount;
    std::shared_ptr<Parameter<int>> dispersionIterations;
    std::shared_ptr<Parameter<float>> dispersionSaturation;
    std::shared_ptr<Parameter<GhostSettingsTab>> selectedTab;
};

// Copies one parameter of a ghost copy when both sides hold the same type.
void copyParameterValue(ParameterVariant& target, const ParameterVariant& source);

// The duplicate-name check runs once per process, on the first ghost made.
extern bool ghostNameCheckPending;
