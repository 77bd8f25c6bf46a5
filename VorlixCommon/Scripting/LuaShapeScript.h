#pragma once
// The script type "Shape": scripted interactable parts. Its setup fills an instance table with
// the part's handles; its reader takes a part's declaration from the script class.
#include <lua.hpp>

#include <cstdint>
#include <string>

class LuaManager;

// What a part's script class declares. The caller fills the defaults; absent or bad fields keep
// them.
struct ShapeScriptDefinition {
    std::uint32_t maxChildCount = 255;
    std::uint32_t maxParentCount = 255;
    std::uint32_t connectionInput = 0xFFFFFFFFu;
    std::uint32_t connectionOutput = 0xFFFFFFFFu;
    float colorNormal[4] = {1, 1, 1, 1};
    float colorHighlight[4] = {1, 1, 1, 1};
    std::uint32_t poseWeightCount = 0;
    // Whether the class defines each callback of the type, in the callback list's order.
    bool callbacks[6] = {};
};

bool setupShapeScript(LuaManager& manager, std::uint32_t objectId, std::int32_t scriptRef, std::uint32_t instanceId);
std::int32_t getShapeScriptRef(std::uint32_t objectId);
bool loadShapeScriptClass(LuaManager& manager, ShapeScriptDefinition& out, const std::string& path,
                          const std::string& className);

// One field of the table on top of the stack. False (out unchanged) when absent or of the wrong
// type, which is logged.
bool readIntegerField(lua_State* L, std::uint32_t* out, const char* field, const std::string& className);
bool readColorField(lua_State* L, float out[4], const char* field, const std::string& className);
