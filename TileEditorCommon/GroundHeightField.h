#pragma once
// A ground's heights as a static height field in a collision world (group 1), for picking. The
// shape reads the heights in place: they must outlive it and change only between rebuilds.
#include <memory>

class btCollisionObject;
class btCollisionWorld;
class btHeightfieldTerrainShape;

namespace tilebuilder {

class GroundHeightField {
public:
    GroundHeightField();
    ~GroundHeightField();
    GroundHeightField(const GroundHeightField&) = delete;
    GroundHeightField& operator=(const GroundHeightField&) = delete;

    // Replaces any field it holds; does nothing without a world or heights.
    void attach(btCollisionWorld* world, float* heights, int quadsX, int quadsY);
    void detach();
    btCollisionObject* object() const { return m_object.get(); }

private:
    btCollisionWorld* m_pWorld = nullptr;
    std::unique_ptr<btHeightfieldTerrainShape> m_shape;
    std::unique_ptr<btCollisionObject> m_object;
};

}  // namespace tilebuilder
