#pragma once
// The handbook: held like a tool; pressing the Create input opens the handbook window. The window
// announces reading with the states "use" and "close", which the tool turns into its animations.
#include <functional>

#include "game/Tools/ClientToolBase.h"

class HandbookTool : public ClientToolBase {
public:
    struct Services {
        // Opens the in-game handbook window; unset while the session has no GUI for it.
        std::function<void()> openWindow;
    };

    HandbookTool() = default;
    explicit HandbookTool(Services services) : m_services(std::move(services)) {}

    void update(float dt) override;
    bool onToolStateEvent(const ToolStateEvent& event) override;
    bool onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& ray, float dt) override;

private:
    Services m_services;
};
