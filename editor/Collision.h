#pragma once
// The editor's collision world without dynamics: the ground's height field in group 1 and one
// pick sphere per placed object in group 4 (its user index is the object id). The cursor ray,
// picking and placement are ray tests in it.
#include <memory>

#include <glm/vec3.hpp>

class btCollisionDispatcher;
class btBroadphaseInterface;
class btDefaultCollisionConfiguration;
class btCollisionWorld;

namespace ordwright {

enum CollisionGroup : int {
    GroundGroup = 1,
    PickGroup = 4,
};

struct RayHit {
    bool hit = false;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 0.0f, 1.0f};
    // The user index of the object hit (an object id for pick spheres).
    int userIndex = -1;
};

class Collision {
public:
    Collision();
    ~Collision();
    Collision(const Collision&) = delete;
    Collision& operator=(const Collision&) = delete;

    void initialize();
    btCollisionWorld* world() const { return m_world.get(); }
    // The closest hit from `from` to `to` among the objects whose group matches `mask`.
    RayHit rayTest(const glm::vec3& from, const glm::vec3& to, int group, int mask) const;

private:
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_broadphase;
    std::unique_ptr<btCollisionWorld> m_world;
};

}  // namespace ordwright
