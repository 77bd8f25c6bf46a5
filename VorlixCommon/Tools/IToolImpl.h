#pragma once
// A tool's behaviour on one peer, bound to the Tool by the tool manager. The manager's phases
// call synchronizedUpdate, update (simulation chore) and synchronize for every bound tool; the
// local player's tool box calls the rest for the tools it holds.
#include <cstdint>
#include <memory>

class Tool;
struct RaycastResult;
struct ToolStateEvent;

class IToolImpl {
public:
    // No script instance.
    static constexpr std::int32_t kNoScriptRef = -2;

    virtual ~IToolImpl() = default;
    virtual void initialize(const std::shared_ptr<Tool>& tool) = 0;
    virtual void destroy() = 0;
    virtual void synchronizedUpdate(float dt) = 0;
    virtual void update(float dt) = 0;
    virtual void synchronize() = 0;
    virtual bool onToolStateEvent(const ToolStateEvent& event) = 0;
    virtual void setScriptRef(std::int32_t ref) = 0;
    virtual std::int32_t getScriptRef() const = 0;
    virtual void preRender(float dt) = 0;
    virtual void preRenderEquipping(float dt) = 0;
    virtual void preRenderUnequipped(float dt) = 0;
    virtual void onWorldStep(float dt) = 0;
    // True when the tool took the input; false passes it on to the removal and build previews.
    virtual bool onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& ray, float dt) = 0;
    virtual bool onToggle(bool reverse) = 0;
    virtual bool onReload() = 0;
    virtual void onEquip() = 0;
    virtual void onUnequip() = 0;
};
