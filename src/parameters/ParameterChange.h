#pragma once
// One recorded edit of a parameter, the two history stacks and the commands
// that move a record between them.

#include "parameters/ParameterVariant.h"

#include <any>
#include <deque>
#include <memory>

class ParameterChange {
public:
    ParameterChange(ParameterVariant parameter, std::any previousValue, std::any newValue, bool previousFavorite,
                    bool newFavorite);

    ParameterVariant getParameter() const { return parameter; }
    std::any getPreviousValue() const { return previousValue; }
    std::any getNewValue() const { return newValue; }
    bool getPreviousFavorite() const { return previousFavorite; }
    bool getNewFavorite() const { return newFavorite; }
    int getId() const { return id; }
    void setNewValue(std::any value) { newValue = std::move(value); }

    // Typed access without a copy; null when the record holds another type.
    template <class T>
    const T* previousAs() const
    {
        return std::any_cast<T>(&previousValue);
    }
    template <class T>
    const T* newAs() const
    {
        return std::any_cast<T>(&newValue);
    }

private:
    ParameterVariant parameter;
    std::any previousValue;
    std::any newValue;
    bool previousFavorite;
    bool newFavorite;
    int id;
};

using ChangeStack = std::deque<std::shared_ptr<ParameterChange>>;

// Process-wide history; the back of each queue is its top.
extern int parameterChangeCounter;
extern ChangeStack undoStack;
extern ChangeStack redoStack;
extern std::shared_ptr<ParameterChange> lastUndoRedoChange;
extern bool lastUndoRedoWasRedo;

void undo();
void redo();
