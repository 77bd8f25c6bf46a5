// A seat's rag-doll definition, as a mod could write it: built against a humanoid rig, pinned to
// a seat, stepped once and written into the skeleton.
#include <cstdint>
#include <memory>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/matrix_transform.hpp>
#include <json/json.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/SkeletonResource.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "game/Character/RagDoll.h"
#include "support/FuzzSupport.h"

namespace {

// Loads the input as a rag-doll definition and takes it through one cycle: into the physics world,
// one step, after the seat, into the skeleton and out again. Rig holds the mesh, seat and Bullet
// world, built once and reused by later runs, while the rag doll is made anew each time. The first
// input byte sets the options and the rest becomes the definition file.
struct Rig {
    Rig()
    {
        fuzzsupport::setUpFolders();
        g_vorlixDirectoryManager->addPathVariable("$FUZZ_RAGDOLL", fuzzsupport::scratchFolder());
        MCO data;
        const auto at = [](float x, float y, float z) { return glm::translate(glm::mat4(1.0f), {x, y, z}); };
        // Read as child counts in depth-first order, the last numbers give the hips three children
        // (spine1 and both uplegs), and spine1 and the left upleg one each; a node added here must
        // keep them in step.
        data.nodes = {{"jnt_hips", at(0, 0, 4), 3},        {"jnt_spine1", at(0, 0, 1), 1}, {"jnt_head", at(0, 0, 2), 0},
                      {"jnt_left_upleg", at(1, 0, -0.5f), 1}, {"jnt_left_leg", at(0, 0, -2), 0},
                      {"jnt_right_upleg", at(-1, 0, -0.5f), 0}};
        for (const auto& node : data.nodes) data.boneBinds.push_back({node.name, glm::mat4(1.0f)});
        skeleton = SkeletonResource::create(data);
        AnimatedMesh::Services services;
        services.processor = &processor;
        services.resources = &resources;
        // Whatever path is asked for, the mesh gets this rig's skeleton by raw pointer, so the
        // skeleton must be made before setBaseRenderable and outlive the mesh.
        services.loadRenderable = [this](const std::string&, const AnimatedMesh::LoadOptions&) {
            auto renderable = std::make_shared<rend::Renderable>(false, 1, 1);
            renderable->m_lods[0].skeleton = skeleton.get();
            return renderable;
        };
        mesh = std::make_unique<AnimatedMesh>(services);
        mesh->setBaseRenderable("rig", "rig", "", 0x3, true);
        seat = std::make_shared<SeatController>(1);
        Json::Value definition;
        definition["bones"][0]["name"] = "Hips";
        definition["bones"][1]["name"] = "LeftLeg";
        definition["bones"][1]["freeRotation"] = true;
        seat->loadDefinition(definition);
    }

    // Member order matters: the skeleton is destroyed after the mesh, and the Bullet world,
    // declared last, goes before the dispatcher, broadphase and solver it points to.
    std::unique_ptr<SkeletonResource> skeleton;
    rend::RenderableProcessor processor{nullptr, 0};
    ResourceManager resources{0};
    std::unique_ptr<AnimatedMesh> mesh;
    std::shared_ptr<SeatController> seat;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    fuzzsupport::InputReader input(data, size);
    const std::uint8_t flags = input.take<std::uint8_t>();
    fuzzsupport::writeFileOrDie(fuzzsupport::scratchFolder() + "/ragdoll.json", input.takeRest());
    RagDoll2 ragDoll([](std::int32_t, RagDoll2::SeatState& state) {
        state = RagDoll2::SeatState{};
        state.shapeExists = true;
        state.frameKnown = true;
        state.shapeWorld.setOrigin(btVector3(1, 2, 3));
        state.seat = rig.seat;
    });
    ragDoll.load(rig.mesh.get(), Transform{}, "$FUZZ_RAGDOLL/ragdoll.json", (flags & 1) != 0, 5, "$FUZZ_RAGDOLL");
    ragDoll.addToWorld(&rig.world);
    // Elapsed time equals the fixed step, so Bullet takes exactly one substep.
    rig.world.stepSimulation(0.025f, 1, 0.025f);
    ragDoll.followSeat();
    // The top two bits give 0 to 3, and bits 1 to 5 a time from 0 to 0.06: flags 0xA0 gives 2 and
    // 32 / 62 * 0.06, about 0.031.
    ragDoll.predictTransforms(flags >> 6, float(flags & 0x3E) / 0x3E * 0.06f);
    ragDoll.applyToSkeleton();
    // The world outlives this rag doll, so it must leave before it is destroyed.
    ragDoll.removeFromWorld();
    return 0;
}
