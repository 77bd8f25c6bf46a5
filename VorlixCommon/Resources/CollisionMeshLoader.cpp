/*
 * Turns the shapes of an OBJ file into Bullet convex hulls and frees them again. Each parsed shape
 * gives one hull, built from the vertices its faces refer to; a single hull is returned as it is,
 * several are wrapped in a compound. A Bullet compound does not delete its children, so the
 * release function frees them itself before it deletes the parent.
 */
#include "VorlixCommon/Resources/CollisionMeshLoader.h"

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

#include <btBulletCollisionCommon.h>
#include <tiny_obj_loader.h>

#include <fstream>
#include <iostream>

namespace CollisionMeshLoader {
namespace {

class IgnoreMaterialsReader : public tinyobj::MaterialReader {
public:
    bool operator()(const std::string&, std::vector<tinyobj::material_t>*, std::map<std::string, int>*,
                    std::string*, std::string*) override
    {
        // Reporting success lets the parse go on as if the material library had been read, with
        // the material list left empty.
        return true;
    }
};

}  // namespace

btCollisionShape* loadCollisionShapeFromObj(const std::string& path, std::string& error)
{
    std::ifstream stream(expandEnginePath(path));
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, parseError;
    IgnoreMaterialsReader reader;
    const bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &parseError, &stream, &reader);
    if (!parseError.empty() || !ok) {
        std::cerr << parseError;
        if (!parseError.empty())
            error = parseError;
        return nullptr;
    }
    std::vector<btConvexHullShape*> hulls;
    for (const tinyobj::shape_t& shape : shapes) {
        countAllocation();
        auto* hull = new btConvexHullShape(nullptr, 0, 16);
        for (const tinyobj::index_t& index : shape.mesh.indices) {
            // Vertices are packed three floats each: index 2 reads floats 6, 7 and 8, so it is
            // skipped unless at least 9 floats are present.
            if (index.vertex_index < 0 || std::size_t(index.vertex_index) * 3 + 2 >= attrib.vertices.size())
                continue;
            const float* p = attrib.vertices.data() + std::size_t(index.vertex_index) * 3;
            hull->addPoint(btVector3(p[0], p[1], p[2]), false);
        }
        // The points were added with the bounds update switched off, so the box is computed once
        // here instead of once per point.
        hull->recalcLocalAabb();
        hulls.push_back(hull);
    }
    if (hulls.empty())
        return nullptr;
    if (hulls.size() == 1)
        return hulls.front();
    btCompoundShape* compound = createCompoundShape();
    btTransform identity;
    identity.setIdentity();
    for (btConvexHullShape* hull : hulls)
        compound->addChildShape(identity, hull);
    return compound;
}

}  // namespace CollisionMeshLoader

namespace CollisionMeshLoader {

void releaseCollisionShape(btCollisionShape* shape)
{
    if (!shape)
        return;
    if (auto* compound = dynamic_cast<btCompoundShape*>(shape)) {
        // Counts down because removal shrinks the child list; the child is fetched first, since
        // its slot is gone afterwards.
        for (int i = compound->getNumChildShapes() - 1; i >= 0; --i) {
            btCollisionShape* child = compound->getChildShape(i);
            compound->removeChildShapeByIndex(i);
            releaseCollisionShape(child);
        }
    }
    delete shape;
    countDeallocation();
}

}  // namespace CollisionMeshLoader
