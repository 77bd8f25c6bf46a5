#pragma once
// Assertions stay in the released program: a failed condition reports through the assert hook
// and execution continues.
#include <functional>

extern std::function<void(const char* expression, const char* file, int line)> assertHook;
extern std::function<void(int playerId, const char* warningKey)> playerWarningHook;

void assertFailed(const char* expression, const char* file, int line);

// The bare source name ("LoadState" for ".../LoadState.cpp") that log and assert lines carry.
const char* logSourceName(const char* path);

#define VORLIX_ASSERT(condition) \
    do { if (!(condition)) ::assertFailed(#condition, ::logSourceName(__FILE__), __LINE__); } while (0)
