#pragma once
// What every kind of object placed in the tile editor answers, asked with the entity id the
// editor gave it: assets, blueprints, the preview character and the block grid.
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/renderer/Transform.h"

namespace tilebuilder {

enum class TileEditorSystemType : std::uint8_t { Asset = 0, Blueprint = 1, Character = 2, Grid = 3 };

// An axis-aligned box in the object's own frame.
struct Bounds {
    glm::vec3 min{3.4028235e38f};
    glm::vec3 max{-3.4028235e38f};
    bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};

class ITileEditorSystem {
public:
    virtual ~ITileEditorSystem() = default;
    // The asset kind of an object; systems without one report the call and answer nil.
    virtual const Uuid& getUuid(int id);
    // Null when the system has no object of that id.
    virtual const std::string* getName(int id) = 0;
    virtual Transform getTransform(int id) = 0;
    virtual void setTransform(int id, const Transform& transform) = 0;
    virtual void setProperty(int id, const std::string& key, std::uint32_t value) {}
    // The empty box for objects without an extent of their own.
    virtual Bounds getBounds(int id) { return {}; }
    virtual void select(int id) {}
    virtual void deselect(int id) {}
    virtual void remove(int id) = 0;
    virtual TileEditorSystemType getSystemType() const = 0;
};

}  // namespace tilebuilder
