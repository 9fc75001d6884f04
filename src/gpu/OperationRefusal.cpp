/*
 * Builds a skip message and sends it only the first time its title and text pair is seen in this
 * process.
 */
#include "gpu/OperationRefusal.h"

#include "core/Messages.h"

#include <set>

void reportSkippedOperation(int level, const std::string& title, const std::string& operationName,
                            const std::string& cause)
{
    // Allocated and never freed, so the set stays usable during static destruction.
    static auto& reported = *new std::set<std::string>;
    std::string text = "Operation skipped, " + cause + ": " + operationName;
    if (reported.insert(title + "\n" + text).second)
        sendMessage(level, title, text);
}
