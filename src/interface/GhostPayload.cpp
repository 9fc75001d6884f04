/*
 * Turns a ghost into a Dear ImGui drag-and-drop payload of its id and source list, and turns a
 * received payload back into a live ghost by searching that list by id. ghostDragSource starts the
 * drag. draggedGhost peeks at the payload while the drag runs, and acceptGhostPayload takes it on
 * a drop target. Both copy the bytes out with memcpy and then go through findPayloadGhost.
 */
#include "interface/GhostPayload.h"

#include "core/Messages.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Templates.h"

#include <imgui.h>

#include <cstring>

namespace {

// Linear search that skips null entries and returns the first ghost whose id matches.
std::shared_ptr<Ghost> findGhost(const std::vector<std::shared_ptr<Ghost>>& ghosts, int64_t id)
{
    for (const std::shared_ptr<Ghost>& ghost : ghosts) {
        if (ghost && ghost->getId() == id)
            return ghost;
    }
    return nullptr;
}

} // namespace

void ghostDragSource(const Ghost& ghost, GhostPayloadSource source)
{
    if (!ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip))
        return;
    const GhostPayload payload{ghost.getId(), source};
    ImGui::SetDragDropPayload(ghostPayloadType, &payload, sizeof(payload), ImGuiCond_Always);
    ImGui::EndDragDropSource();
}

std::shared_ptr<Ghost> findPayloadGhost(const GhostPayload& payload)
{
    if (payload.source == GhostFromTemplates)
        return findGhost(ghostTemplates, payload.ghostId);
    // Group ghosts are read through the pipeline manager, so without one the lookup gives null.
    if (payload.source == GhostFromGroup && pipelineParameterManager)
        return findGhost(pipelineParameterManager->ghosts->general->ghostsList->value.ghosts, payload.ghostId);
    return nullptr;
}

bool isGhostPayloadDragged()
{
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    return payload && payload->IsDataType(ghostPayloadType);
}

std::shared_ptr<Ghost> draggedGhost()
{
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    if (!payload || !payload->IsDataType(ghostPayloadType) || payload->DataSize != sizeof(GhostPayload))
        return nullptr;
    GhostPayload held;
    // Copied out with memcpy rather than cast, so nothing depends on the alignment of Data.
    std::memcpy(&held, payload->Data, sizeof(held));
    return findPayloadGhost(held);
}

std::shared_ptr<Ghost> acceptGhostPayload()
{
    const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(ghostPayloadType);
    if (!payload)
        return nullptr;
    // Unlike draggedGhost, a wrong size here is reported, because a drop was actually delivered.
    if (payload->DataSize != sizeof(GhostPayload)) {
        sendMessage(Error, "Ghost drag and drop", "Invalid payload size");
        return nullptr;
    }
    GhostPayload held;
    std::memcpy(&held, payload->Data, sizeof(held));
    return findPayloadGhost(held);
}
