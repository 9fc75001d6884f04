#pragma once
// An operation whose Vulkan objects could not be made is skipped: recording
// it would hand null handles to Vulkan. The skip is reported once per
// operation and cause, not on every frame that repeats it.

#include <string>

void reportSkippedOperation(int level, const std::string& title, const std::string& operationName,
                            const std::string& cause);
