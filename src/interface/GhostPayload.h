#pragma once
// The drag-and-drop payload of a ghost ("GHOST_DRAG_DROP"): the ghost's id
// and the list it is dragged from, never a pointer. A ghost released while it
// is dragged (an undo, a preset reload) is then simply not found at the drop.

#include <cstdint>
#include <memory>

class Ghost;

inline constexpr const char* ghostPayloadType = "GHOST_DRAG_DROP";

enum GhostPayloadSource : int64_t { GhostFromGroup = 0, GhostFromTemplates = 1 };

struct GhostPayload {
    int64_t ghostId = -1;
    int64_t source = GhostFromGroup;
};
static_assert(sizeof(GhostPayload) == 16);

// Makes the last item a drag source of the ghost, without Dear ImGui's own
// preview tooltip; the payload is set again in every frame of the drag.
void ghostDragSource(const Ghost& ghost, GhostPayloadSource source);

// The ghost the payload names, looked up in its list now; null when that
// list no longer holds it.
std::shared_ptr<Ghost> findPayloadGhost(const GhostPayload& payload);

// Whether a payload of the ghost type is being dragged, whatever it holds.
bool isGhostPayloadDragged();
// The ghost being dragged in this frame, or null (no ghost payload, a
// payload of the wrong size, or its ghost is gone).
std::shared_ptr<Ghost> draggedGhost();

// Inside BeginDragDropTarget: the ghost delivered on this item in this frame,
// or null. A payload of the wrong size is reported and ignored.
std::shared_ptr<Ghost> acceptGhostPayload();
