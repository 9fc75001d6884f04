#include "plugin/HostMessage.h"

#include <unistd.h>

std::string_view cutAtUtf8Boundary(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    // Step back over the continuation bytes of the sequence the cut falls in
    // (at most three in UTF-8), so that the sequence is left out whole.
    for (int step = 0; step < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++step)
        --end;
    return text.substr(0, end);
}

bool fillHostReturnMessage(const PF_InData* in_data, PF_OutData* out_data, const std::string& text)
{
    if (!in_data || !in_data->utils || !in_data->utils->ansi.sprintf || !out_data)
        return false;
    // The text is an argument, never the format: it may hold '%'.
    std::string fitted(cutAtUtf8Boundary(text, PF_MAX_EFFECT_MSG_LEN));
    return in_data->utils->ansi.sprintf(out_data->return_msg, "%s", fitted.c_str()) >= 0;
}

void writeHostReturnMessage(const PF_InData* in_data, PF_OutData* out_data, const std::string& text)
{
    if (!fillHostReturnMessage(in_data, out_data, text))
        sendMessage(Error, "Message Box", "Could not create AE message Box.");
}

void showHostMessage(const PF_InData* in_data, PF_OutData* out_data, MessageLevel level, const std::string& text)
{
    writeHostReturnMessage(in_data, out_data, text);
    sendMessage(level, "After Effects (Thread " + threadIdText() + ")", text);
}

std::string threadIdText()
{
    return std::to_string(static_cast<long long>(gettid()));
}
