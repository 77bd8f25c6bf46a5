#pragma once
// The behaviour of a script tool: a script instance of the definition's class, made for the tool
// by the script manager, receives the tool's events as buffered client callbacks.
#include <cstdint>
#include <string>

#include "game/Tools/ClientToolBase.h"

struct ScriptCallback;

class LuaTool : public ClientToolBase {
public:
    // contentKey: the path variable of the content the script lies in ("$GAME_DATA",
    // "$CONTENT_..."); renderables the script names must lie in it too.
    LuaTool(std::string scriptFile, std::string scriptClass, std::string contentKey);

    void initialize(const std::shared_ptr<Tool>& tool) override;
    void destroy() override;
    void synchronizedUpdate(float dt) override;
    bool onToolStateEvent(const ToolStateEvent& event) override;
    void setScriptRef(std::int32_t ref) override { m_iScriptRef = ref; }
    std::int32_t getScriptRef() const override { return m_iScriptRef; }
    bool onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& ray, float dt) override;
    bool onToggle(bool reverse) override;
    bool onReload() override;

    const std::string& getScriptFile() const { return m_scriptFile; }
    const std::string& getScriptClass() const { return m_scriptClass; }
    bool isEquipPending() const { return m_bPendingEquip; }

protected:
    bool allowsRenderablePath(const std::string& path) const override;

private:
    // Nothing is queued for an instance that does not exist yet.
    void queue(const ScriptCallback& callback) const;
    void queue(const ScriptCallback& callback, std::int32_t value) const;

    bool m_bPendingEquip = false;
    std::string m_scriptFile;
    std::string m_scriptClass;
    std::string m_contentKey;
    std::int32_t m_iScriptRef = kNoScriptRef;
    std::int32_t m_iLastPrimaryState = 0;
    std::int32_t m_iLastSecondaryState = 0;
};
