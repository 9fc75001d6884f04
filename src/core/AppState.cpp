/*
 * A function-local static, made on first use and shared by every caller.
 */
#include "core/AppState.h"

AppState& getAppState()
{
    static AppState state;
    return state;
}
