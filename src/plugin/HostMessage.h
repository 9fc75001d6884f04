#pragma once
// Reports of the plug-in that the user is to see: into the host's return
// message and into the engine's message system.

#include "core/Messages.h"
#include "plugin/HostInterface.h"

#include <string>
#include <string_view>

// The host's return message holds 255 bytes; the message system gets the
// whole text under "After Effects (Thread <id>)".
void showHostMessage(const PF_InData* in_data, PF_OutData* out_data, MessageLevel level, const std::string& text);

// Only the host's half of showHostMessage: for a report the message system
// already holds.
void writeHostReturnMessage(const PF_InData* in_data, PF_OutData* out_data, const std::string& text);

// The text into the host's return message and nowhere else, not even a
// report of its failure (false): for the answers after the engine's end,
// when the message system may already be gone.
bool fillHostReturnMessage(const PF_InData* in_data, PF_OutData* out_data, const std::string& text);

// At most limit bytes of text, never ending inside a UTF-8 sequence.
std::string_view cutAtUtf8Boundary(std::string_view text, size_t limit);

// The calling thread's operating-system id in decimal.
std::string threadIdText();
