/*
 * Gives both hooks do-nothing defaults, so assertions and player warnings can be raised with no
 * handler installed.
 */
#include "VorlixCommon/Framework/Assert.h"

std::function<void(const char* expression, const char* file, int line)> assertHook =
    [](const char*, const char*, int) {};
std::function<void(int playerId, const char* warningKey)> playerWarningHook = [](int, const char*) {};

void assertFailed(const char* expression, const char* file, int line)
{
    assertHook(expression, file, line);
}
