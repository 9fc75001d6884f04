#pragma once
// Observer mode: while AppState::observerMode is on, every executed operation
// waits for the device to be idle and hands its record to the interface,
// which shows the result before the execution returns. The interface floor
// installs the windows; without them, and on any thread but the window's
// (gpu/Window.h), operations go on at once and observer mode stays as it is.

class TextureOperationInstructions;
class ComputeOperationInstructions;

using TextureOperationResultHook = void (*)(const TextureOperationInstructions& instructions);
using ComputeOperationResultHook = void (*)(const ComputeOperationInstructions& instructions);
// Null hooks take the windows away.
void setOperationResultHooks(TextureOperationResultHook texture, ComputeOperationResultHook compute);

// Called by the executions after a successful submission.
void observeOperation(const TextureOperationInstructions& instructions);
void observeOperation(const ComputeOperationInstructions& instructions);
