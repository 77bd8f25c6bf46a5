#pragma once
// Keeps the renderer's creation registry in line with the object manager: every body, part,
// joint and interactable part the registry holds, whichever path brought it in (a server
// creating it, replication, a save loaded, a creation imported), is reported once, every change of
// its look is reported again, and what leaves the registry leaves the renderer.
//
// Bodies come first, so that their slots exist when their parts and joints arrive; a body's
// shapes are compared again only when its revision or one of theirs moved. Every frame each reported body's interpolated
// pose goes into its transform slot. Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "VorlixCommon/Framework/Vec3i.h"

class ChildShape;
class ControllerBase;
class CreationManager;
class GOMBase;
class Joint;
class RigidBody;
class TransformManager;

class CreationReporter {
public:
    void update(const GOMBase& registry, CreationManager& creations, TransformManager* transforms);
    // Withdraws everything reported from the renderer (the registry is being emptied or replaced).
    void clear(CreationManager* creations);

    std::size_t reportedBodyCount() const { return m_bodies.size(); }

private:
    // What a shape's drawing depends on; a change is reported again.
    struct ShapeLook {
        Vec3i position{};
        Vec3i zAxis{};
        Vec3i xAxis{};
        Vec3i size{};
        std::uint32_t colour = 0;
        bool operator==(const ShapeLook&) const = default;
    };
    struct ReportedShape {
        std::shared_ptr<ChildShape> shape;
        ShapeLook look;
        std::int32_t revision = 0;
        bool block = false;
    };
    struct ReportedBody {
        std::shared_ptr<RigidBody> body;
        std::uint16_t worldId = 0;
        std::int32_t revision = 0;
        std::unordered_map<std::int32_t, ReportedShape> shapes;
    };
    struct ReportedJoint {
        std::shared_ptr<Joint> joint;
        std::uint16_t worldId = 0;
        std::int32_t revision = 0;
        std::int32_t bodyAId = 0;
    };
    struct ReportedController {
        std::shared_ptr<ControllerBase> controller;
        std::uint16_t worldId = 0;
    };

    void updateBodies(const GOMBase& registry, CreationManager& creations);
    static bool shapesChanged(const ReportedBody& reported);
    void updateShapes(ReportedBody& reported, CreationManager& creations);
    void withdrawBody(ReportedBody& reported, CreationManager& creations);
    void updateJoints(const GOMBase& registry, CreationManager& creations);
    void updateControllers(const GOMBase& registry, CreationManager& creations);
    void writeSlots(TransformManager& transforms) const;

    std::unordered_map<std::int32_t, ReportedBody> m_bodies;
    std::unordered_map<std::int32_t, ReportedJoint> m_joints;
    std::unordered_map<std::int32_t, ReportedController> m_controllers;
};
