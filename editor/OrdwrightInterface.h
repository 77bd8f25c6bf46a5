#pragma once
// The one interface behind which every kind of placed object lives: assets, blueprints, boxes,
// the preview character and the grid. TerrainEntities calls it with object ids only and never
// looks into a system's own storage.
#include <cfloat>
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "VorlixCommon/renderer/Transform.h"

namespace ordwright {

// Local axis-aligned bounds; an empty box has min +FLT_MAX and max -FLT_MAX.
struct Bounds {
    glm::vec3 min{FLT_MAX};
    glm::vec3 max{-FLT_MAX};

    bool isEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};

enum SystemType : int {
    AssetSystem = 0,
    BlueprintSystem = 1,
    BoxSystem = 2,
    CharacterSystem = 3,
    GridSystem = 4,
};

class OrdwrightInterface {
public:
    virtual const std::string& getName(int id) = 0;
    virtual Transform getTransform(int id) = 0;
    virtual void setTransform(int id, const Transform& transform) = 0;
    // Only assets keep properties: their colour map (colour group -> packed colour).
    virtual void setProperty(int id, const std::string& key, std::uint32_t value) = 0;
    virtual Bounds getBounds(int id) = 0;
    virtual void select(int id) = 0;
    virtual void deselect(int id) = 0;
    virtual void remove(int id) = 0;
    virtual int getSystemType() = 0;

protected:
    // Systems are owned and destroyed through their own type, never through this interface.
    ~OrdwrightInterface() = default;
};

// A transform of the given position, rotation and uniform scale.
inline Transform makeTransform(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale)
{
    Transform t;
    t.setPosition(position);
    t.setRotation(rotation);
    t.setScale(scale);
    return t;
}

}  // namespace ordwright
