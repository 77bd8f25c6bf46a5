#pragma once
// The local player's build and removal previews, driven together: each simulation tick the
// removal preview gets the buttons first and the build preview only when the removal preview
// left them; the client world's physics step runs the build preview's collision test.
#include <cstdint>
#include <memory>

#include "game/Building/Construction.h"
#include "game/Building/Destruction.h"

class BuildingTools {
public:
    BuildingTools();
    ~BuildingTools();
    BuildingTools(const BuildingTools&) = delete;
    BuildingTools& operator=(const BuildingTools&) = delete;

    // Both previews raise their character events through it.
    void setEventCallback(const std::function<void(ECharacterEvent)>& callback);
    // The item in hand (as the server equipped it); a change starts the previews over.
    void setSelectedItem(const ItemData& item);

    // Simulation chore, after the held tool had the buttons (it leaves 0 where it took them).
    void update(std::int32_t attackState, std::int32_t createState, const RaycastResult& ray, float dt);
    // After each physics step of the client world.
    void onPhysicsStep();
    // Main thread.
    void synchronize();
    void preRender();
    void rotate(bool forward);

    Construction& construction() { return *m_construction; }
    Destruction& destruction() { return *m_destruction; }

private:
    std::unique_ptr<Construction> m_construction;
    std::unique_ptr<Destruction> m_destruction;
};
