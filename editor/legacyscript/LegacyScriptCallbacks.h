#pragma once
// The callbacks this generation of scripts defines, found by the hash of their name.
#include <array>
#include <cstdint>
#include <string>

#include "VorlixCommon/Constants/ScriptCallbacks.h"

class LegacyLuaVM;

// {name, hash, three words that stay 0}: the callbacks of every script instance.
struct LegacySystemCallback {
    const char* name;
    std::uint64_t hash;
    std::uint32_t reserved[3];
};

// What a part callback hands the script after the instance table.
struct LegacyPartCallbackArgs {
    bool active = false;
    float power = 0.0f;
    // The projectile hit: where, two numbers of the hit record and the projectile's name.
    std::array<float, 3> hitPosition{};
    std::array<float, 2> hitNumbers{};
    std::string projectileName;
};

// Prepares the named method of the instance, pushes the callback's arguments and runs it.
using LegacyPartCallbackHandler = bool (*)(LegacyLuaVM& vm, int scriptRef, const char* name,
                                           const LegacyPartCallbackArgs& args);

// {1, name, hash, handler, 1 for a server callback}: the callbacks of scripted parts.
struct LegacyPartCallback {
    std::uint32_t one;
    const char* name;
    std::uint64_t hash;
    LegacyPartCallbackHandler handler;
    std::uint32_t server;
};

extern const std::array<LegacySystemCallback, 5> g_legacySystemCallbacks;
extern const std::array<LegacyPartCallback, 5> g_legacyPartCallbacks;

// The part callback of the hash, or null.
const LegacyPartCallback* findLegacyPartCallback(std::uint64_t hash);
