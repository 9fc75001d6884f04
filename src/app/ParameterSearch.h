#pragma once
// The "Search Parameters" panel: every project and interface parameter whose
// name or description resembles the typed term, shown as its own editable
// widget inside the tree of groups it belongs to. Nothing is cached: the
// search runs again in every frame that draws the panel.

#include "core/PartialRatio.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManager.h"

#include <memory>
#include <string>

// A name or description matches when the term's score against it is above
// this (80 itself does not match).
constexpr double searchMatchThreshold = 80.0;

// The panel, while its AppState::openPanels flag is set.
void drawSearchPanel();

// Draws the hits of manager's tree in its item order; each nested group with
// hits at any depth becomes a node "Name (hits)", opened the first time that
// label is shown.
void searchParameters(std::shared_ptr<ParameterManager> manager, std::string term);

// Case-insensitive for ASCII letters; parameters with flag 8 or 64 never
// match.
template <class T>
bool matchesSearch(const Parameter<T>& parameter, std::string term)
{
    if (parameter.hasFlag(ParameterFlags::Internal) || parameter.hasFlag(ParameterFlags::NotSearched))
        return false;
    const std::string lowerTerm = asciiLowerCase(term);
    return partialRatio(asciiLowerCase(parameter.name), lowerTerm, searchMatchThreshold) > searchMatchThreshold
        || partialRatio(asciiLowerCase(parameter.description), lowerTerm, searchMatchThreshold) > searchMatchThreshold;
}

// The parameter's widget (label shown) when it matches.
void drawIfMatches(const std::string& term, const ParameterVariant& parameter);
// Adds 1 to count when the parameter matches.
void countMatches(const std::string& term, const ParameterVariant& parameter, int& count);

// The term as the panel keeps it for the run (at most 255 bytes).
std::string searchTerm();
void setSearchTerm(const std::string& term);
