// The world's task and the session's task of a hosted game side by side, as the game's frame runs
// them: the world steps with the client world's own callbacks (the registry's movement and the
// held tool's world step, the registry's tick, its joints, the rag dolls and the build preview's
// collision test), while the session runs its real step (the controllers' evaluate, the scripts'
// fixed update, projectile flight, then the tools' and the local player's update); the main
// thread advances the ticks, runs the synchronised update before and the synchronise (the lifts'
// heights among it) after. A lift holds a creation with a bearing and an engine; the local player
// lifts a second creation with the lift tool and aims it over the ground, then aims the connect
// tool and the weld tool at the parts; last it holds a block and then a bearing and sweeps the
// build preview across the ground, the wall and the lift's creation. The same frames run three
// times, the world's task first in every tick, the session's first, and both at once; what the
// tools' synchronised states and the build preview show, every body's frame and the lift's
// heights must be the same in all three.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/HostedSessionTest.h"
#include "VorlixCommon/Interactables/ElectricMotor.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "game/Building/BuildingTools.h"
#include "game/Building/Construction.h"
#include "game/Input/Actions.h"
#include "game/Input/InputTarget.h"
#include "game/ObjectModel/LiftGraphics.h"
#include "game/Player/CameraRig.h"
#include "game/Player/MyPlayer.h"
#include "game/Player/Viewer.h"
#include "game/Session/ClientWorld.h"
#include "game/Tools/ConnectTool.h"
#include "game/Tools/LiftTool.h"
#include "game/Tools/LocalPlayerTools.h"
#include "game/Tools/WeldTool.h"
#include "platform/tasks/TaskLayer.h"
#include "support/TwoTaskOrder.h"

using namespace sessiontest;
using twotask::Order;
using twotask::Trace;

namespace {

constexpr int kFrames = 260;
const Uuid kBearingPart = uuidFromString("5c8146fc-11b6-4007-86d2-65cab80ea4cb");
const Uuid kElectricEngine = uuidFromString("db270d46-cb84-49f3-8488-8135de9eec37");

class TwoTaskGameTick : public HostedSessionTest {
protected:
    struct Parts {
        std::shared_ptr<Lift> lift;
        std::shared_ptr<StaticBody> chassis;
        std::shared_ptr<StaticBody> wheel;
        std::shared_ptr<RotationalJoint> bearing;
        std::shared_ptr<ElectricMotor> engine;
        std::shared_ptr<StaticBody> wall;
        std::shared_ptr<DynamicBody> loose;
        std::shared_ptr<ChildShape> engineHost;
    };

    // A block of the game's data, in one of three colours.
    std::shared_ptr<ChildShape> block(const Vec3i& cell, std::uint8_t tint = 1)
    {
        ShapeManager& shapes = *m_session->shapeManager();
        Uuid kind;
        for (const Uuid& uuid : shapes.getShapeUuids())
            if (kind.isNil() && shapes.isBlock(uuid)) kind = uuid;
        EXPECT_FALSE(kind.isNil());
        return m_registry->createChildShape(cell, {0, 0, 1}, {1, 0, 0}, shapes.createBlockShape(kind, 0xFF000000u | tint * 0x404040u, {1, 1, 1}));
    }

    // The lift with its creation (a row of blocks, the engine on it driving a bearing that holds a
    // block) in front of the player, a wall of blocks, and a loose creation of three blocks on the
    // ground beside it.
    Parts build(const btVector3& ahead, const btVector3& beside, const btVector3& wallAt)
    {
        Parts p;
        p.lift = m_registry->createLift(42, ahead, 4);
        EXPECT_TRUE(p.lift);
        const btVector3 top = ahead + btVector3(0, 0, 1.25f);
        p.chassis = m_registry->createStaticBody(btTransform(btQuaternion::getIdentity(), top), 0);
        for (int x = 0; x < 4; ++x) m_registry->attachShapeToBody(block({x, 0, 0}), p.chassis, true);
        p.wheel = m_registry->createStaticBody(btTransform(btQuaternion::getIdentity(), top + btVector3(0, 0, 0.5f)), 0);
        m_registry->attachShapeToBody(block({0, 0, 0}, 2), p.wheel, true);
        p.bearing = m_registry->createRotationalJoint(kBearingPart, 0xFF00FF00u);
        const auto shapeA = p.chassis->getShapes().front();
        const auto shapeB = p.wheel->getShapes().front();
        p.bearing->setAttachmentA({0, 0, 1}, {0, 0, 1}, {1, 0, 0}, shapeA);
        shapeA->addJoint({0, 0, 1}, p.bearing);
        p.bearing->setAttachmentB({0, 0, -1}, {0, 0, 1}, {1, 0, 0}, shapeB);
        shapeB->addJoint({0, 0, -1}, p.bearing);
        // The electric engine of the game's data, standing on the row's far end.
        ShapeManager& shapes = *m_session->shapeManager();
        p.engineHost = m_registry->createChildShape({3, 0, 1}, {0, 0, 1}, {1, 0, 0}, shapes.createPartShape(kElectricEngine, 0xFF3366AAu));
        m_registry->attachShapeToBody(p.engineHost, p.chassis, true);
        p.engine = std::dynamic_pointer_cast<ElectricMotor>(shapes.createController(kElectricEngine));
        EXPECT_TRUE(p.engine);
        p.engineHost->setController(p.engine);
        EXPECT_TRUE(m_registry->addController(p.engine));
        EXPECT_TRUE(p.engine->connectJoint(p.bearing));
        p.lift->addBody(p.chassis);
        p.lift->addBody(p.wheel);

        // A low wall on the ground, over which the carried creation must stand higher.
        p.wall = m_registry->createStaticBody(btTransform(btQuaternion::getIdentity(), wallAt), 0);
        for (int x = 0; x < 2; ++x)
            for (int z = 0; z < 3; ++z) m_registry->attachShapeToBody(block({x, 0, z}, 3), p.wall, true);

        p.loose = m_registry->createDynamicBody(btTransform(btQuaternion::getIdentity(), beside + btVector3(0, 0, 0.3f)), 0);
        for (int x = 0; x < 3; ++x) m_registry->attachShapeToBody(block({x, 0, 0}, 3), p.loose, true);
        return p;
    }

    // The tool of the local player's of the given kind.
    template <typename T>
    std::pair<std::shared_ptr<Tool>, std::shared_ptr<T>> playerTool()
    {
        const auto playerId = static_cast<std::int32_t>(m_session->myPlayer()->getPlayer()->getId());
        for (const auto& tool : g_vorlixToolManagerBase->getPlayerTools(playerId))
            if (auto made = std::dynamic_pointer_cast<T>(tool->getImplementation())) return {tool, made};
        return {};
    }

    Trace run(Order order);
};

// Every body's frame of the last tick, in the registry's order.
void keepBodies(const GameObjectManager& registry, std::vector<double>& values)
{
    const auto& bodies = registry.getBodyMap();
    for (std::uint32_t i = 0; i < bodies.count(); ++i) {
        const auto proxy = registry.getBodyProxy(bodies.keyAt(i));
        if (!proxy) continue;
        const btTransform frame = proxy->getTickWorldTransform();
        const btQuaternion turn = frame.getRotation();
        for (double v : {frame.getOrigin().x(), frame.getOrigin().y(), frame.getOrigin().z(), turn.x(), turn.y(), turn.z(), turn.w()})
            values.push_back(v);
    }
}

Trace TwoTaskGameTick::run(Order order)
{
    Trace trace;
    startSession(hostedGame(), true);
    if (HasFatalFailure()) return trace;
    MyPlayer& player = *m_session->myPlayer();
    auto& tools = dynamic_cast<LocalPlayerTools&>(player.tools());
    World* world = m_session->worldManager()->getCurrentWorld();
    EXPECT_NE(world, nullptr);
    if (world == nullptr) return trace;
    // The host's character, standing on the ground.
    const auto character = m_registry->createCharacter(world->getWorldId(), 42, "", btVector3(0, 0, 1));
    EXPECT_NE(character, nullptr);
    if (!character) return trace;
    player.getPlayer()->setCharacterId(character->getId());
    runFrames(2);
    // The view turned down onto the ground a few metres ahead.
    MouseMoveEvent down;
    down.dy = 120;
    player.onMouseMove(&down);
    runFrames(8);

    // The ClientWorld's own callbacks, each between the turns of the order.
    twotask::TickOrder turns(order);
    const WorldCallbacks real = world->getCallbacks();
    WorldCallbacks ordered;
    ordered.update = [&](float dt) {
        turns.worldUpdate();
        real.update(dt);
    };
    ordered.preTick = [&](std::uint32_t tick) {
        turns.worldPreTick(tick);
        real.preTick(tick);
    };
    ordered.postTick = [&](std::uint32_t tick) {
        real.postTick(tick);
        turns.worldPostTick(tick);
    };
    ordered.postUpdate = [&](float dt, std::uint32_t ticks) {
        real.postUpdate(dt, ticks);
        turns.worldPostUpdate();
    };
    world->setCallbacks(ordered);
    // The client world's own callbacks come back however the run ends.
    struct Restore {
        World* world;
        const WorldCallbacks& callbacks;
        ~Restore() { world->setCallbacks(callbacks); }
    } restore{world, real};

    const RaycastResult& aim = player.getLookTarget();
    EXPECT_TRUE(aim.valid && aim.type == PhysicsProxyType::TerrainSurface);
    if (!aim.valid) return trace;
    // The lift stands 2 m right of the aimed point, a wall 0.9 m right of it, the loose creation
    // 1.5 m left of it.
    const btVector3 ahead = aim.pointWorld;
    btVector3 along = ahead - character->getPosition();
    along.setZ(0);
    const btVector3 right = along.normalized().cross(btVector3(0, 0, 1));
    Parts parts = build(ahead + right * 2.0f, ahead - right * 1.5f, ahead + right * 0.9f + btVector3(0, 0, 0.15f));
    const auto [liftTool, lift] = playerTool<LiftTool>();
    const auto [connectTool, connect] = playerTool<ConnectTool>();
    const auto [weldTool, weld] = playerTool<WeldTool>();
    EXPECT_TRUE(lift && connect && weld);
    if (!lift || !connect || !weld) return trace;

    // One frame as the game's runs it: the world's physics task and the session's real step side
    // by side, between the main thread's phases.
    std::list<Task*> worldTasks;
    float drawnHeight = 0.0f;
    platform::tasks::ChoreGroup chores;
    const auto frame = [&](std::uint32_t wanted) {
        // Just over the time the wanted ticks need, from what the last frame left.
        const float dt = wanted * GameInstance::kTickLength - m_session->tickAccumulator() + 0.0001f;
        m_session->advanceTicks(dt);
        const std::uint32_t ticks = m_session->ticksThisFrame();
        EXPECT_EQ(ticks, wanted);
        m_session->synchronizedUpdate(dt);
        worldTasks.clear();
        m_session->collectWorldTasks(worldTasks);
        // The main thread's pre-render runs beside the worlds' tasks, and the session's task starts
        // after it, as the game's frame schedules them: what the renderer is given of the lift's
        // height must not depend on where the world's task is.
        const auto preRender = [&] {
            m_session->preRender(dt);
            const auto graphics = m_registry->getLiftGraphics(parts.lift->getId());
            drawnHeight = graphics ? graphics->getHeight() : -1.0f;
        };
        turns.mainBeforeTasks(preRender);
        for (Task* task : worldTasks) chores.run([task, dt] { task->execute(dt); });
        turns.mainBesideTasks(preRender);
        chores.run([&] {
            // GameInstance::execute's own parts, with the turns around each tick. A frame of one
            // tick meets no barrier: its work after the tick is in the tick's turn.
            turns.sessionTickBegins(0);
            m_session->beginSessionStep(dt);
            m_session->runSessionTick(0);
            if (ticks == 2) {
                turns.sessionTickEnds(0);
                g_tickDoneBarrier.wait();
                m_registry->handOverBetweenTicks();
                g_tickResumeBarrier.wait();
                turns.sessionTickBegins(1);
                m_session->runSessionTick(1);
            }
            m_session->endSessionStep(dt);
            turns.sessionTickEnds(ticks - 1);
        });
        chores.wait();
        m_session->synchronize(dt);
    };

    const auto equip = [&](const std::shared_ptr<Tool>& tool) {
        tools.toolBox().equipTool(ItemData{tool->getToolTypeId(), static_cast<std::int32_t>(tool->getId()), 0});
    };
    // What the server puts in the character's hand, as its answer to the player's wish.
    Uuid blockKind;
    for (const Uuid& uuid : m_session->shapeManager()->getShapeUuids())
        if (blockKind.isNil() && m_session->shapeManager()->isBlock(uuid)) blockKind = uuid;
    const auto hold = [&](const Uuid& item) { character->setEquippedTool(EquippedTool{item, 0xFFFFFFFFu}); };
    const auto press = [&](bool down) {
        if (down)
            player.onActionPressed(EAction::Create);
        else
            player.onActionReleased(EAction::Create);
    };
    const auto look = [&](int dx, int dy) {
        MouseMoveEvent move;
        move.dx = dx;
        move.dy = dy;
        player.onMouseMove(&move);
    };
    // Turns the view from where it looks onto a point, as far as whole mouse counts reach.
    const auto lookAt = [&](const btVector3& point) {
        const btVector3 now = player.getCameraRig()->viewDirection.normalized();
        const btVector3 wanted = (point - player.getCameraRig()->headPosition).normalized();
        const double yaw = std::atan2(wanted.y(), wanted.x()) - std::atan2(now.y(), now.x());
        const double pitch = std::asin(wanted.z()) - std::asin(now.z());
        look(static_cast<int>(std::lround(-yaw / Viewer::kRadiansPerCount)),
             static_cast<int>(std::lround(-pitch / Viewer::kRadiansPerCount)));
    };
    const auto chassisAt = [&] {
        const auto proxy = m_registry->getBodyProxy(parts.chassis->getId());
        return proxy->getInterpolatedWorldTransform() * btVector3(0.375f, 0.125f, 0.125f);
    };
    const auto engineAt = [&] {
        const auto proxy = m_registry->getBodyProxy(parts.chassis->getId());
        return (proxy->getInterpolatedWorldTransform() * parts.engineHost->getLocalTransform()).getOrigin();
    };

    // The build preview's aim of a frame: from the ground beside the loose creation onto its
    // blocks, then over the ground and the wall's top onto the lift's creation and back, each
    // frame a step on, a little off the line in turn.
    const btVector3 up(0, 0, 1);
    const auto previewAim = [&](int f) {
        const btVector3 stops[] = {ahead - right * 1.2f, ahead - right * 0.3f, ahead + right * 0.9f + up * 0.8f,
                                   ahead + right * 1.4f, chassisAt() + up * 0.3f};
        const int step = (f - 200) % 30;
        const float t = (step < 15 ? step : 29 - step) / 14.0f * 4.0f;
        const int i = std::min(3, static_cast<int>(t));
        const btVector3 along = stops[i].lerp(stops[i + 1], t - i);
        return along + (f % 2 == 0 ? right : -right) * 0.05f;
    };
    for (const char* name : {"lift placement state", "lift placement result", "lift level", "lift grid x", "lift grid y",
                             "lift grid z", "lift carried bodies", "connect target joint", "connect target part", "connect source joint", "connect source part",
                             "weld phase", "weld target body", "weld placement free", "lift level of the lift",
                             "lift display height", "lift height drawn", "engine power", "bearing angle",
                             "preview placement", "preview valid", "preview target kind", "preview target", "preview cell x",
                             "preview cell y", "preview cell z", "preview z axis x", "preview z axis y", "preview z axis z",
                             "preview x axis x", "preview x axis y", "preview x axis z", "preview rotation",
                             "preview state", "preview ghost x", "preview ghost y", "preview ghost z"})
        trace.names.emplace_back(name);
    const auto& bodies = m_registry->getBodyMap();
    for (std::uint32_t i = 0; i < bodies.count(); ++i)
        for (const char* axis : {"x", "y", "z", "turn x", "turn y", "turn z", "turn w"})
            trace.names.push_back("body " + std::to_string(i) + " " + axis);

    // Ids as what they name (joint, part and body ids are counted apart), -1 for none.
    const auto jointOf = [&](std::int32_t id) -> double { return id == -1 ? -1 : id == parts.bearing->getId() ? 1 : 2; };
    const auto partOf = [&](std::int32_t id) -> double {
        return id == -1 ? -1 : id == static_cast<std::int32_t>(parts.engine->getId()) ? 1 : 2;
    };
    const auto bodyOf = [&](std::int32_t id) -> double {
        if (id <= 0) return id;
        if (id == parts.chassis->getId()) return 1;
        if (id == parts.wheel->getId()) return 2;
        if (id == parts.loose->getId()) return 3;
        if (id == parts.wall->getId()) return 4;
        return 5;
    };
    int previewFree = 0, previewBlocked = 0, previewOnBody = 0;
    int placementTests = 0, untested = 0, raised = 0, connectTargets = 0, connectSources = 0, welding = 0;
    for (int f = 0; f < kFrames; ++f) {
        turns.frame = f;
        // The lift tool for the first 80 frames: the loose creation picked up, then aimed over the
        // ground in small turns; the connect tool for the next 60, the weld tool for the last 60.
        if (f == 0) equip(liftTool);
        if (f == 2) lift->setCarriedCreation({parts.loose}, parts.loose);
        if (f >= 4 && f < 40) look(f % 20 < 10 ? 4 : -4, 0);
        // Then over to the right, across the ground and onto a body, and back.
        if (f >= 40 && f < 80) look(f < 60 ? 12 : -12, 0);
        if (f == 40) parts.lift->setLevel(8);
        if (f == 80) equip(connectTool);
        // Pressed once with nothing aimed at (every part becomes a candidate), then again and
        // again while the view swings: each press takes the aimed part (or none) as the source.
        if (f == 82 || (f >= 100 && f < 140 && f % 5 == 4)) press(true);
        if (f == 84 || (f >= 100 && f < 140 && f % 5 == 1)) press(false);
        // The view turns right onto the lift's creation, then sweeps across its parts.
        // The view closes in on the engine (the held tool slows the turn down).
        if (f >= 86 && f < 96) lookAt(engineAt());
        // Every frame the view swings on and off the engine, just past the pick's reach.
        if (f >= 96 && f < 140) look(f % 2 == 0 ? 16 : -16, 0);
        if (f == 120) parts.lift->setLevel(2);
        if (f == 140) equip(weldTool);
        if (f == 150) press(true);
        if (f == 152) press(false);
        if (f >= 142 && f < 150) lookAt(chassisAt());
        if (f >= 152 && f < 200) look(f % 10 < 5 ? 3 : -3, 0);
        // Then a block in hand for 30 frames and a bearing for 30: the build preview follows the
        // aim from the ground across the wall onto the lift's creation and back, a little nearer
        // and farther every frame (one-tick frames among them), and turns the item now and then.
        if (f == 200) hold(blockKind);
        if (f == 230) hold(kBearingPart);
        if (f >= 200) lookAt(previewAim(f));
        if (f >= 200 && f % 7 == 3) player.turnBuildRotation(true);
        // Every fifth frame runs one tick: with two, the barrier between them orders the world's
        // update before the session's work after the ticks; with one, nothing does.
        frame(f % 5 == 4 ? 1 : 2);

        const LiftPlacementState& l = lift->syncedState();
        const ConnectState& c = connect->renderState();
        const WeldState& w = weld->syncedState();
        placementTests += l.placementResult != 0 ? 1 : 0;
        untested += l.placementState == 1 ? 1 : 0;
        raised += l.placementResult != 0 && l.level > 0 ? 1 : 0;
        welding += w.phase != 0 ? 1 : 0;
        connectTargets += c.targetJoint != -1 || c.targetInteractable != -1 ? 1 : 0;
        connectSources += c.hasSource() ? 1 : 0;
        std::vector<double> values{double(l.placementState), double(l.placementResult), double(l.level),
                                   double(l.gridPosition.x), double(l.gridPosition.y), double(l.gridPosition.z),
                                   double(l.carriedBodies.size()), jointOf(c.targetJoint), partOf(c.targetInteractable), jointOf(c.sourceJoint), partOf(c.sourceInteractable),
                                   double(w.phase), bodyOf(w.targetBodyId), weld->placementFree() ? 1.0 : 0.0,
                                   double(parts.lift->getLevel()), parts.lift->getDisplayHeight(),
                                   drawnHeight, parts.engine->getPower(),
                                   parts.bearing->getAngle()};
        const Construction& construction = player.getBuildingTools()->construction();
        const Construction::BuilderVars& b = construction.getSyncedBuilderVars();
        previewFree += b.placementState == Construction::Free ? 1 : 0;
        previewBlocked += construction.getState() == Construction::Blocked ? 1 : 0;
        previewOnBody += b.placementState != Construction::NotTested && b.kind == 4 ? 1 : 0;
        for (double v : {double(b.placementState), double(b.valid), double(b.kind), b.kind == 4 ? bodyOf(b.targetId) : double(b.targetId != 0),
                         double(b.position.x), double(b.position.y), double(b.position.z), double(b.m_zAxis_l.x), double(b.m_zAxis_l.y),
                         double(b.m_zAxis_l.z), double(b.xAxis.x), double(b.xAxis.y), double(b.xAxis.z), double(construction.getRotationIndex()),
                         double(construction.getState())})
            values.push_back(v);
        // Where the ghost stands: the frame the collision test took of the target body.
        const btVector3 ghost = (b.bodyTransform * b.shapeTransform).getOrigin();
        for (double v : {ghost.x(), ghost.y(), ghost.z()})
            values.push_back(v);
        keepBodies(*m_registry, values);
        values.resize(trace.names.size(), 0.0);
        trace.frames.push_back(std::move(values));
    }
    EXPECT_GT(placementTests, 20) << "frames whose lift placement test ran";
    EXPECT_GT(raised, 3) << "frames whose lift stood higher over the wall";
    EXPECT_GT(untested, 3) << "frames whose lift tool aimed at a body (no placement test)";
    EXPECT_GT(connectTargets, 5) << "frames whose connect tool had a target";
    EXPECT_GT(connectSources, 0) << "frames whose connect tool held a source";
    EXPECT_GT(welding, 0) << "frames whose weld tool had a first body";
    EXPECT_GT(previewFree, 5) << "frames whose build preview stood free";
    EXPECT_GT(previewBlocked, 0) << "frames whose build preview found no place";
    EXPECT_GT(previewOnBody, 5) << "frames whose build preview stood on a body";
    for (const auto& message : m_console.asserts) ADD_FAILURE() << message;
    m_console.asserts.clear();
    return trace;
}

TEST_F(TwoTaskGameTick, LiftAndToolsRunOnTheWorldsAndTheSessionsTaskSideBySide)
{
    // Each run in a session of its own, ended once the run has given the world its callbacks back.
    const auto runAndEnd = [&](Order order) {
        Trace trace = run(order);
        if (m_session) endSession();
        return trace;
    };
    const Trace worldFirst = runAndEnd(Order::WorldFirst);
    ASSERT_FALSE(HasFailure());
    const Trace sessionFirst = runAndEnd(Order::SessionFirst);
    const Trace both = runAndEnd(Order::Both);
    ASSERT_FALSE(HasFailure());
    twotask::expectSameRuns(worldFirst, {{"the session's task first", &sessionFirst}, {"both at once", &both}});
}

}  // namespace
