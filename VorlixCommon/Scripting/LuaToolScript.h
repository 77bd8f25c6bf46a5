#pragma once
// The script type "Tool": the script instances behind script tools. The tool manager binds each
// instance's reference to the tool's behaviour; the behaviour queues the tool callbacks.
#include <cstdint>

class LuaManager;

bool setupToolScript(LuaManager& manager, std::uint32_t objectId, std::int32_t scriptRef, std::uint32_t instanceId);
std::int32_t getToolScriptRef(std::uint32_t objectId);
bool registerToolScriptType(LuaManager& manager);

// Payload of the callbacks that take one value: "client_onPrimaryUse" and
// "client_onSecondaryUse" (a button state), "client_onToggle" (the reverse flag as 0 or 1).
namespace ToolScriptPayload {
inline constexpr std::uint32_t kIntegerBytes = 4;
}
