#pragma once
// Changes of the project's ghost group. The stored group is never changed in
// place: each edit copies it (same ghost objects, a new group id), changes
// the copy and stores it with one recorded change of "Ghosts List", so an
// undo brings back the previous list of the same ghosts.

#include <functional>
#include <memory>

class Ghost;
class GhostGroup;

// A copy of the current group, changed by edit, stored with one recorded
// change (none when the copy equals the stored group).
void editGhostGroup(const std::function<void(GhostGroup& group)>& edit);

// Appends ghost (stored as given), then selects it: two recorded changes.
void appendGhostAndSelect(const std::shared_ptr<Ghost>& ghost);
// Puts ghost just before the entry at index; a ghost from outside the group
// goes in as a copy.
void moveGhostInGroup(const std::shared_ptr<Ghost>& ghost, int index);
// Removes AppState::ghostToDelete, if set, and clears it. When the last
// ghost was selected the selection moves back by one first.
void deleteMarkedGhost();
// Pulls a selection beyond the end back to the last ghost, without a record.
void clampGhostSelection();
