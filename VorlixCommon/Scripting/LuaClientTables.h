#pragma once
// The API tables only client-side code uses (both script managers get them; their functions
// refuse server callbacks).
#include <LinearMath/btVector3.h>

#include "VorlixCommon/Scripting/LuaVM.h"

extern const LuaRegistration g_clientLuaRegistrations[];

bool registerToolTable(LuaVM& vm);
bool registerAudioTable(LuaVM& vm);
bool registerParticleTable(LuaVM& vm);
bool registerEffectTable(LuaVM& vm);
bool registerLocalPlayerTable(LuaVM& vm);
bool registerCameraTable(LuaVM& vm);

// A Tool value of the tool's id (a scripted tool instance's field `tool`).
void luaPushTool(lua_State* L, std::uint32_t toolId);

// --- The local player's camera ----------------------------------------------------------------------
// The camera as the local player's last frame left it.
struct LuaCameraView {
    btVector3 position{0, 0, 0};
    btVector3 direction{0, 1, 0};
    btVector3 up{0, 0, 1};
    // Vertical, degrees.
    float fieldOfView = 45.0f;
};

// What the client tables read of the local player's camera; the local player installs an
// implementation in g_pLuaLocalPlayerLinks while it lives. Without one the camera is the default
// view and shakes are dropped.
class LuaLocalPlayerLinks {
public:
    virtual ~LuaLocalPlayerLinks() = default;
    virtual LuaCameraView getCameraView() const = 0;
    // Where the player's look ray starts.
    virtual btVector3 getRaycastStart() const = 0;
    // Strength 0..1, replacing the shake the camera has.
    virtual void setCameraShake(float strength) = 0;
};
extern LuaLocalPlayerLinks* g_pLuaLocalPlayerLinks;

// vd.gui and the Widget value (LuaWidgetTable.cpp).
bool registerGuiTable(LuaVM& vm);
