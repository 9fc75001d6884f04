#include "plugin/RenderLock.h"

std::mutex& renderMutex()
{
    static std::mutex mutex;
    return mutex;
}
