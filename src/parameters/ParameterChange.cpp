/*
 * Keeps the undo and redo history. Each record holds both sides of one edit. Undo or redo moves
 * the top record to the other stack and writes the matching side back into its parameter.
 */
#include "parameters/ParameterChange.h"

#include "core/AppState.h"
#include "core/Time.h"
#include "parameters/Parameter.h"

int parameterChangeCounter = 0;
ChangeStack undoStack;
ChangeStack redoStack;
std::shared_ptr<ParameterChange> lastUndoRedoChange;
bool lastUndoRedoWasRedo = false;

// Ids start at 1 and rise with each record built, whichever stack the record later sits on.
ParameterChange::ParameterChange(ParameterVariant parameter, std::any previousValue, std::any newValue,
                                 bool previousFavorite, bool newFavorite)
    : parameter(std::move(parameter)), previousValue(std::move(previousValue)), newValue(std::move(newValue)),
      previousFavorite(previousFavorite), newFavorite(newFavorite), id(++parameterChangeCounter)
{
}

namespace {

// Puts one side of a record back into its parameter without making a record.
void applyChange(const ParameterChange& change, bool redoSide)
{
    ParameterVariant parameter = change.getParameter();
    std::visit(
        [&](auto& held) {
            using T = std::decay_t<decltype(held->value)>;
            if (!held)
                return;
            // A record holding another type gives null, so only the favourite flag is restored.
            const T* value = redoSide ? change.newAs<T>() : change.previousAs<T>();
            if (value)
                held->setValueUnrecorded(*value);
            held->setFavoriteUnrecorded(redoSide ? change.getNewFavorite() : change.getPreviousFavorite());
        },
        parameter);
}

void moveTop(ChangeStack& from, ChangeStack& to, bool redoSide)
{
    // An empty stack leaves everything unchanged, including the last undo/redo time.
    if (from.empty())
        return;
    std::shared_ptr<ParameterChange> change = from.back();
    from.pop_back();
    // The record moves before it is applied, so the opposite command takes it straight back.
    to.push_back(change);
    applyChange(*change, redoSide);
    lastUndoRedoChange = change;
    lastUndoRedoWasRedo = redoSide;
    getAppState().lastUndoRedoTime = currentTimeTicks();
}

} // namespace

void undo() { moveTop(undoStack, redoStack, false); }

void redo() { moveTop(redoStack, undoStack, true); }
