/*
 * Passes a tool's events on to its script instance through the script manager's queue.
 * initialize() asks for the instance, and its reference arrives later through setScriptRef();
 * until then both queue() overloads drop what they are given. An equip that comes too early is
 * therefore remembered and delivered by synchronizedUpdate() once the reference is there.
 */
#include "game/Tools/LuaTool.h"

#include <string_view>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaToolScript.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"

LuaTool::LuaTool(std::string scriptFile, std::string scriptClass, std::string contentKey)
    : m_scriptFile(std::move(scriptFile)), m_scriptClass(std::move(scriptClass)), m_contentKey(std::move(contentKey))
{
}

void LuaTool::initialize(const std::shared_ptr<Tool>& tool)
{
    ClientToolBase::initialize(tool);
    if (g_vorlixLuaManager != nullptr && tool)
        g_vorlixLuaManager->queueCreateScript(static_cast<std::uint8_t>(ScriptTypeId::Tool), getId(), m_scriptFile,
                                              m_scriptClass);
}

namespace {
const ScriptCallback& luaToolDestroyCallback()
{
    // The string_view makes this a comparison of characters, not of pointers. Without a match the
    // entry at index 3 is returned, so the reference refers to a table entry either way.
    for (const ScriptCallback& callback : systemCallbacks)
        if (std::string_view(callback.name) == "client_onDestroy") return callback;
    return systemCallbacks[3];
}
}  // namespace

// An instance that never came to be gets no callbacks at all.
void LuaTool::destroy() { queue(luaToolDestroyCallback()); }

void LuaTool::synchronizedUpdate(float)
{
    // The flag is cleared once the callback is queued, so one early equip gives one callback.
    if (m_bPendingEquip && m_iScriptRef != kNoScriptRef) {
        queue(toolOnEquip);
        m_bPendingEquip = false;
    }
}

bool LuaTool::onToolStateEvent(const ToolStateEvent& event)
{
    (void)ClientToolBase::onToolStateEvent(event);
    if (event.state == "equip") {
        if (m_iScriptRef == kNoScriptRef)
            m_bPendingEquip = true;
        else
            queue(toolOnEquip);
    } else if (event.state == "unequip") {
        // Cancels an equip still waiting for the instance. Otherwise equip followed by unequip
        // before the reference arrives would later tell the script that a tool already put away is
        // equipped.
        m_bPendingEquip = false;
        queue(toolOnUnequip);
    }
    return false;
}

bool LuaTool::onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult&, float)
{
    // One callback per change of a button's state, not one per frame.
    if (createState != m_iLastPrimaryState) {
        // A run of states 1, 2, 2, 3 queues 1, 2 and 3; the repeated 2 is skipped.
        queue(toolOnPrimaryUse, createState);
        m_iLastPrimaryState = createState;
    }
    if (attackState != m_iLastSecondaryState) {
        queue(toolOnSecondaryUse, attackState);
        m_iLastSecondaryState = attackState;
    }
    // Claims the buttons even when nothing changed, which keeps LocalPlayerTools::update() from
    // going on to the previews.
    return true;
}

bool LuaTool::onToggle(bool reverse)
{
    queue(toolOnToggle, reverse ? 1 : 0);
    return true;
}

bool LuaTool::onReload()
{
    queue(toolOnReload);
    return true;
}

// The slash is part of the compared prefix: with the key "$GAME_DATA" the first 11 characters must
// be "$GAME_DATA/", so a path under "$GAME_DATA2/" is refused.
bool LuaTool::allowsRenderablePath(const std::string& path) const
{
    // A script names files of its own content only.
    return ClientToolBase::allowsRenderablePath(path) && !m_contentKey.empty() &&
           path.compare(0, m_contentKey.size() + 1, m_contentKey + "/") == 0;
}

void LuaTool::queue(const ScriptCallback& callback) const
{
    if (g_vorlixLuaManager != nullptr && m_iScriptRef != kNoScriptRef) g_vorlixLuaManager->queueCallback(callback, m_iScriptRef);
}

void LuaTool::queue(const ScriptCallback& callback, std::int32_t value) const
{
    if (g_vorlixLuaManager != nullptr && m_iScriptRef != kNoScriptRef)
        g_vorlixLuaManager->queueCallback(callback, m_iScriptRef, &value, ToolScriptPayload::kIntegerBytes);
}
