/*
 * Edits the project's ghost group, which is held in the pipeline parameter manager. Each group
 * change goes through editGhostGroup: it copies the stored group, applies a callback to the copy
 * and stores the copy with setValue. Appending, moving and deleting are built on that path. The
 * selection index is adjusted around these edits so that it stays inside the list.
 */
#include "interface/GhostGroupEdits.h"

#include "core/AppState.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"

#include <algorithm>

namespace {

PipelineParameterManager::Ghosts::General& general() { return *pipelineParameterManager->ghosts->general; }

} // namespace

void editGhostGroup(const std::function<void(GhostGroup& group)>& edit)
{
    GhostGroup copy(general().ghostsList->value);
    edit(copy);
    general().ghostsList->setValue(copy);
}

void appendGhostAndSelect(const std::shared_ptr<Ghost>& ghost)
{
    editGhostGroup([&](GhostGroup& group) { group.addGhost(ghost); });
    // Set after the store so that size() already counts the new ghost. With three ghosts before,
    // the new one gets index 3.
    general().currentlySelectedGhost->setValue(static_cast<int>(general().ghostsList->value.size()) - 1);
}

void moveGhostInGroup(const std::shared_ptr<Ghost>& ghost, int index)
{
    editGhostGroup([&](GhostGroup& group) { group.moveGhostTo(ghost, index); });
}

void deleteMarkedGhost()
{
    std::shared_ptr<Ghost> marked = getAppState().ghostToDelete;
    if (!marked)
        return;
    const int size = static_cast<int>(general().ghostsList->value.size());
    const int selected = general().currentlySelectedGhost->value;
    // The selection moves before the removal, not after. With 4 ghosts and index 3 selected it
    // becomes 2; with a single ghost at index 0 it stays 0.
    if (selected == size - 1)
        general().currentlySelectedGhost->setValue(std::max(selected - 1, 0));
    editGhostGroup([&](GhostGroup& group) { group.removeGhost(marked.get()); });
    getAppState().ghostToDelete.reset();
}

void clampGhostSelection()
{
    const int size = static_cast<int>(general().ghostsList->value.size());
    auto& selected = general().currentlySelectedGhost;
    // This writes value directly instead of calling setValue. An empty group leaves the selection
    // unchanged.
    if (size > 0 && selected->value >= size)
        selected->value = size - 1;
}
