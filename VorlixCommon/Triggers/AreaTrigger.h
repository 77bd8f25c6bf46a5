#pragma once
// One box-shaped area trigger: a sensor (a pair-caching ghost object with a box shape, no contact
// response) that its manager puts into a world's physics, what it found inside at the last tick,
// and the script callbacks bound to its enter, exit and stay events. The script side holds only
// the trigger's id; a trigger moves inside its manager's table with every field.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <LinearMath/btVector3.h>

class btBoxShape;
class btCollisionWorld;
class btPairCachingGhostObject;

// One object inside a trigger: kind 4 is a body, 6 a character (the physics proxy kinds).
struct TriggerContent {
    std::int32_t id = 0;
    std::uint8_t kind = 0;
    friend bool operator==(const TriggerContent&, const TriggerContent&) = default;
};

// A bound callback: the method of that name on the script instance of scriptRef.
struct TriggerCallback {
    std::int32_t scriptRef = -1;
    std::string name;
};

enum class TriggerEvent : std::uint8_t { Enter = 0, Exit = 1, Stay = 2 };

class AreaTrigger {
public:
    static constexpr std::int32_t kNoScriptReference = -2;

    AreaTrigger();
    AreaTrigger(std::uint32_t id, const btVector3& halfExtents, const btVector3& position, std::uint16_t filter);
    ~AreaTrigger();
    AreaTrigger(AreaTrigger&&) noexcept;
    AreaTrigger& operator=(AreaTrigger&&) noexcept;
    AreaTrigger(const AreaTrigger&) = delete;
    AreaTrigger& operator=(const AreaTrigger&) = delete;

    std::uint32_t getId() const { return m_uId; }
    std::int32_t getScriptReference() const { return m_iScriptRef; }
    void setScriptReference(std::int32_t ref) { m_iScriptRef = ref; }
    std::uint16_t getFilter() const { return m_uFilter; }
    btPairCachingGhostObject* getSensor() const { return m_sensor.get(); }
    // The sensor's current centre (moves only when the manager applies a position).
    btVector3 getSensorPosition() const;
    // The world bounds of the sensor box.
    void getSensorAabb(btVector3& min, btVector3& max) const;
    const btVector3& getPosition() const { return m_position; }
    void setPosition(const btVector3& position) { m_position = position; }

    const std::vector<TriggerContent>& getContents() const { return m_contents; }
    void setContents(std::vector<TriggerContent> contents) { m_contents = std::move(contents); }
    std::vector<TriggerCallback>& callbacks(TriggerEvent event) { return m_callbacks[std::size_t(event)]; }
    const std::vector<TriggerCallback>& callbacks(TriggerEvent event) const { return m_callbacks[std::size_t(event)]; }

    // The physics world the sensor is in, or null.
    btCollisionWorld* getPhysicsWorld() const { return m_pPhysicsWorld; }
    void addToWorld(btCollisionWorld* world);
    void removeFromWorld();
    // Moves the sensor to the stored position (identity rotation).
    void applyPosition();

private:
    std::uint32_t m_uId = 0;
    std::int32_t m_iScriptRef = kNoScriptReference;
    std::uint16_t m_uFilter = 0;
    std::unique_ptr<btBoxShape> m_shape;
    std::unique_ptr<btPairCachingGhostObject> m_sensor;
    btCollisionWorld* m_pPhysicsWorld = nullptr;
    // Ordered by id, then kind.
    std::vector<TriggerContent> m_contents;
    std::vector<TriggerCallback> m_callbacks[3];
    btVector3 m_position{0, 0, 0};
};
