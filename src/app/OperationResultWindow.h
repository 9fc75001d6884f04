#pragma once
// Observer mode's result windows: after each GPU operation, with the device
// idle, the interface is drawn with an "Operation Result" window on top that
// shows the operation's name, its textures and (as the tooltip of an info
// icon) its record's description. Space moves on to the next operation; the
// close icon and closing the application window leave observer mode.
//
// The window's frames run on a context of their own (interface/
// DialogContext.h): operations also run inside an interface frame (an upload
// when a dialog or a drop loads an image, a read-back when one is saved),
// and the interface's context and its open frame go on untouched after the
// window. Windows are shown only on the window's thread (gpu/Window.h); an
// operation on any other thread goes on without one, and so does one that
// the interface drawn under a result window runs itself.

#include <functional>
#include <string>

class TextureOperationInstructions;
class ComputeOperationInstructions;

// Each returns when Space was pressed or observer mode went off.
void showOperationResult(const ComputeOperationInstructions& instructions);
void showOperationResult(const TextureOperationInstructions& instructions);

// Makes both the windows that the executions open in observer mode.
void installOperationResultWindows();

// Called after every presented result frame, with the result window's
// context current, for whoever drives or watches the window from outside
// (synthetic input in tests, screenshots); empty to stop.
struct OperationResultFrame {
    const std::string& name;
    bool compute = false;
    // Frames of this window so far, this one included.
    int frame = 0;
};
using OperationResultFrameObserver = std::function<void(const OperationResultFrame& frame)>;
void setOperationResultFrameObserver(OperationResultFrameObserver observer);
