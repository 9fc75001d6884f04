/*
 * Keeps a group's ghosts as shared pointers: copying or assigning a group shares the same ghost
 * objects, while moveGhostTo duplicates a ghost that comes from outside the group.
 */
#include "parameters/GhostGroup.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "parameters/Ghost.h"

#include <algorithm>

GhostGroup::GhostGroup() : id(getAppState().nextObjectId++) {}

GhostGroup::GhostGroup(std::string name) : name(std::move(name)), id(getAppState().nextObjectId++) {}

GhostGroup::GhostGroup(const GhostGroup& other)
    : ghosts(other.ghosts), name(other.name), id(getAppState().nextObjectId++)
{
}

// Keeps this group's own id; only the ghosts and the name are taken over.
GhostGroup& GhostGroup::operator=(const GhostGroup& other)
{
    if (this != &other) {
        ghosts = other.ghosts;
        name = other.name;
    }
    return *this;
}

GhostGroup::~GhostGroup() = default;

bool GhostGroup::operator==(const GhostGroup& other) const { return ghosts == other.ghosts && name == other.name; }

std::shared_ptr<Ghost> GhostGroup::getGhost(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= ghosts.size()) {
        sendMessage(Error, "GhostGroup", "Can't get ghost from group, index out of bounds");
        return nullptr;
    }
    return ghosts[static_cast<size_t>(index)];
}

void GhostGroup::addGhost(std::shared_ptr<Ghost> ghost) { ghosts.push_back(std::move(ghost)); }

void GhostGroup::deleteGhost(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= ghosts.size()) {
        sendMessage(Error, "GhostGroup", "Can't delete ghost from group, index out of bounds");
        return;
    }
    ghosts.erase(ghosts.begin() + index);
}

// Matches by address and erases only the first match; returns false when the ghost is not in the
// group.
bool GhostGroup::removeGhost(const Ghost* ghost)
{
    auto entry = std::find_if(ghosts.begin(), ghosts.end(), [&](const auto& held) { return held.get() == ghost; });
    if (entry == ghosts.end())
        return false;
    ghosts.erase(entry);
    return true;
}

void GhostGroup::moveGhostTo(std::shared_ptr<Ghost> ghost, int index)
{
    if (!ghost)
        return;
    // Example: with [A,B,C], moving A to 2 finds A at 0, which is below 2, so index becomes 1; the
    // erase leaves [B,C], and inserting at 1 gives [B,A,C], with A just before C.
    auto entry = std::find(ghosts.begin(), ghosts.end(), ghost);
    if (entry != ghosts.end()) {
        int position = static_cast<int>(entry - ghosts.begin());
        if (position < index)
            --index;
        ghosts.erase(entry);
    } else {
        // A ghost not in the group is replaced by a deep copy with a new id.
        ghost = std::make_shared<Ghost>(*ghost);
    }
    int count = static_cast<int>(ghosts.size());
    // Clamped to the ends: -5 inserts first, and 10 in a three-ghost list appends.
    int at = std::max(0, std::min(index, count));
    ghosts.insert(ghosts.begin() + at, std::move(ghost));
}
