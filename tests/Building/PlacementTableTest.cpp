// Every part kind of the game's data on every surface it is built on.
//
// The table of docs/placement.md, walked through the path a click takes: the look ray, the ghost
// the preview shows, the build request and the server's check. Each surface is built as a player
// builds it, each part of the shape sets is aimed at each of its faces by the cross-hair, at a
// quick machine's frame rate and at a loaded one's (two ticks a frame, the physics beside the
// simulation chore as the main loop runs them). Every cell must show one of two things: the ghost
// where the cross-hair points and, on a click, the part built where the ghost was; or the ghost
// marked blocked and nothing built. No ghost at all is a click that says nothing.
#include "Building/BuildInSessionSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/JsonText.h"

#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBodyDetail.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/Building/BuildGrid.h"

namespace {

// The parts of every shape set of the game's data, with the file each comes from.
std::vector<std::pair<std::string, Uuid>> gameDataParts()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VORLIX_DATA_DIR) + "/Data/Objects/Database/ShapeSets"))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::pair<std::string, Uuid>> parts;
    for (const auto& file : files) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const Json::Value root = testsupport::parseJsonText(text.str());
        for (const Json::Value& part : root["partList"])
            parts.emplace_back(file.stem().string(), uuidFromString(part["uuid"].asString()));
    }
    return parts;
}

enum class Surface { Block, Row, Box, Part, JointPart, Lift, Ground };
enum class Face { Side, Top };
enum class Pace { Quick, Loaded };

const char* surfaceName(Surface s)
{
    switch (s) {
    case Surface::Block: return "Block";
    case Surface::Row: return "Row";
    case Surface::Box: return "Box";
    case Surface::Part: return "Part";
    case Surface::JointPart: return "JointPart";
    case Surface::Lift: return "Lift";
    case Surface::Ground: return "Ground";
    }
    return "?";
}

// What a player sees at one cell of the table.
enum class Seen { Built, Blocked, NoGhost, GhostAway, BuiltElsewhere, NothingBuilt, BlockedButBuilt };

const char* seenName(Seen s)
{
    switch (s) {
    case Seen::Built: return "built";
    case Seen::Blocked: return "blocked";
    case Seen::NoGhost: return "no ghost";
    case Seen::GhostAway: return "ghost away from the cross-hair";
    case Seen::BuiltElsewhere: return "built away from the ghost";
    case Seen::NothingBuilt: return "free ghost, nothing built";
    case Seen::BlockedButBuilt: return "blocked ghost, built";
    }
    return "?";
}

const Uuid kGameLogicGate = uuidFromString("691c6504-20b6-4a96-bbe1-9d6565c92417");

class PlacementTableTest : public BuildPartsInSessionTest,
                           public ::testing::WithParamInterface<std::tuple<Surface, Pace>> {
protected:
    // Frames at the pace under test. Loaded, each frame is as long as the main loop lets one be
    // and runs two ticks; the worlds' physics then runs beside the simulation chore, and the two
    // meet at the tick barriers.
    void paced(int count)
    {
        if (std::get<1>(GetParam()) == Pace::Quick) {
            frames(count);
            return;
        }
        constexpr float dt = 0.075f;
        for (int i = 0; i < count; ++i) {
            m_clock.advanceSeconds(dt);
            m_app->synchronizedUpdate(dt);
            std::list<Task*> tasks;
            m_play->collectTasks(tasks);
            m_play->preRender(dt);
            std::vector<std::thread> worlds;
            for (Task* task : tasks) worlds.emplace_back([task] { task->execute(dt); });
            if (Task* session = m_play->getTask()) session->execute(dt);
            for (std::thread& world : worlds) world.join();
            m_play->synchronize(dt);
        }
    }
    // A quick click: the press and its release between two frames.
    void quickClick(EAction action)
    {
        player()->onActionPressed(action);
        player()->onActionReleased(action);
    }
    const Construction::BuilderVars& preview() const
    {
        return player()->getBuildingTools()->construction().getSyncedBuilderVars();
    }
    btVector3 groundAhead()
    {
        player()->setPitch(kLookPitch);
        player()->setYaw(0.05);
        frames(20);
        return player()->getLookTarget().pointWorld;
    }
    // A drag of the block in hand from the cross-hair's point on the ground to `to`.
    void drag(const btVector3& from, const btVector3& to)
    {
        aimAt(from);
        frames(20);
        player()->onActionPressed(EAction::Create);
        frames(5);
        aimAt(to);
        frames(20);
        player()->onActionReleased(EAction::Create);
        frames(20);
    }
    // A point on a face of a cell of a shape, in the world: the cell's face centre nudged by
    // `across` (in cells) along the face.
    static btVector3 facePoint(const ChildShape& shape, const Vec3i& cell, Face face)
    {
        const auto body = rigid_body_detail::asBody(shape.getParentBody());
        const btVector3 inCell = face == Face::Side ? btVector3(0.5f, 0.0f, 0.5f) : btVector3(0.5f, 0.5f, 1.0f);
        return body->getWorldTransform() * ((toVector(cell) + inCell) * 0.25f);
    }
    // Builds the surface under test; the points to aim at, one a face.
    std::vector<std::pair<Face, btVector3>> buildSurface(Surface surface);
    // One cell: the part aimed at the point, what the player sees, and the click.
    // At a rotation index, with a click (else the ghost alone is looked at).
    Seen walkCell(const Uuid& part, const btVector3& point, std::int32_t rotation, bool build, std::string& detail);
    void turnTo(std::int32_t rotation)
    {
        Construction& construction = player()->getBuildingTools()->construction();
        while (construction.getRotationIndex() != rotation) construction.rotateNext();
    }

    std::shared_ptr<ChildShape> m_surface;
};

std::vector<std::pair<Face, btVector3>> PlacementTableTest::buildSurface(Surface surface)
{
    player()->setTools(m_hand);
    const btVector3 ground = groundAhead();
    const auto lowCorner = [](const ChildShape& shape) {
        Vec3i low, high;
        cellBoxExtent(shape.getCellBox(), shape.getPosition(), low, high);
        return std::make_pair(low, high);
    };
    // The side face is the one towards the player, at the middle of the shape's width and one cell
    // up where the shape is high enough; the top face above the same column.
    const auto shapeFaces = [&](const ChildShape& shape) {
        const auto [low, high] = lowCorner(shape);
        const Vec3i size = high - low;
        const Vec3i side = low + Vec3i(size.x / 2, 0, std::min(1, size.z - 1));
        const Vec3i top = low + Vec3i(size.x / 2, 0, size.z - 1);
        return std::vector<std::pair<Face, btVector3>>{{Face::Side, facePoint(shape, side, Face::Side)},
                                                       {Face::Top, facePoint(shape, top, Face::Top)}};
    };
    const auto onlyBlock = [&]() -> std::shared_ptr<ChildShape> {
        const auto blocks = shapesOf(kGameBlock);
        return blocks.size() == 1 ? blocks.front() : nullptr;
    };
    switch (surface) {
    case Surface::Block:
        click(EAction::Create);
        m_surface = onlyBlock();
        break;
    case Surface::Row:
        drag(ground, ground + btVector3(1.05f, 0, 0));
        m_surface = onlyBlock();
        break;
    case Surface::Box:
        // One drag on the ground, out to the right and up: the wall a rectangle makes.
        drag(ground, ground + btVector3(1.05f, 0, 0.8f));
        m_surface = onlyBlock();
        if (m_surface) EXPECT_GE(m_surface->getCellBox().size.abs().z, 3) << m_surface->getCellBox().size;
        break;
    case Surface::Part:
    case Surface::JointPart: {
        click(EAction::Create);
        const auto block = onlyBlock();
        if (!block) break;
        m_hand->held = surface == Surface::Part ? kGameLogicGate : kGameBearing;
        aimAt(facePoint(*block, block->getPosition(), Face::Top));
        frames(20);
        click(EAction::Create);
        if (surface == Surface::Part) {
            const auto parts = shapesOf(kGameLogicGate);
            if (parts.size() == 1) m_surface = parts.front();
            break;
        }
        if (g_vorlixGOMBase->getJointMap().count() != 1) break;
        m_surface = block;
        // The bearing's free face, just above the block's top.
        return {{Face::Top, facePoint(*block, block->getPosition(), Face::Top) + btVector3(0, 0, 0.015f)}};
    }
    case Surface::Lift: {
        const Vec3i base(int(std::lround(ground.x() * 4)), int(std::lround(ground.y() * 4)) + 3,
                         int(std::lround(ground.z() * 4)));
        const auto lift = g_vorlixGOMBase->createLift(player()->getCharacter()->getOwnerId(), toVector(base), 0);
        if (!lift) return {};
        frames(10);
        const btVector3 centre = toVector(base) * 0.25f;
        return {{Face::Top, btVector3(centre.x() + 0.06f, centre.y() + 0.06f, (base.z + 2) * 0.25f)}};
    }
    case Surface::Ground: return {{Face::Top, ground + btVector3(0.06f, 0.5f, 0)}};
    }
    if (!m_surface) {
        ADD_FAILURE() << "the surface was not built\n" << m_console.dump();
        return {};
    }
    return shapeFaces(*m_surface);
}

Seen PlacementTableTest::walkCell(const Uuid& part, const btVector3& point, std::int32_t rotation, bool build,
                                  std::string& detail)
{
    m_hand->held = part;
    turnTo(rotation);
    aimAt(point);
    // The player looks until the ghost shows, as long as a player waits for it (two seconds of a
    // quick machine's frames), keeping the cross-hair on the point: a long part just built may
    // have pushed the character.
    // The ghost counts once its collision result is the one of the candidate it shows: the ghost
    // of the cell before (the same part, unturned, just built and removed) is still up for the
    // frame the turn takes to reach the preview, and a new target is tested only at the next tick.
    const ShapePreview& ghost = g_vorlixVisualization->m_shapePreview;
    const auto shown = [&] {
        const Construction::BuilderVars& vars = preview();
        if (!vars.m_newShape_l || vars.m_newShape_l->getUuid() != part) return false;
        const Construction::TestedPlacement ofShown{vars.kind,
                                                    vars.targetId,
                                                    vars.jointId,
                                                    vars.m_newShape_l->getUuid(),
                                                    vars.m_newShape_l->getCellBox().size,
                                                    vars.position,
                                                    vars.m_zAxis_l,
                                                    vars.xAxis};
        return vars.tested == ofShown && vars.placementState != Construction::NotTested && ghost.m_uActive != 0 &&
               ghost.m_shape == part;
    };
    // The turn and the aim reach the preview first; then the player looks until the ghost shows.
    paced(2);
    for (int i = 0; i < 120 && !shown(); ++i) {
        aimAt(point);
        paced(1);
    }
    const RaycastResult ray = player()->getLookTarget();
    std::ostringstream out;
    out << "aimed at kind " << int(ray.type) << " normal " << closestAxisDirection(ray.normalLocal);
    if (!shown()) {
        const Construction& construction = player()->getBuildingTools()->construction();
        out << "; preview state " << construction.getState() << " valid " << int(preview().valid) << " kind "
            << int(preview().kind) << " target " << preview().targetId << " tested " << preview().placementState
            << " shown " << ghost.m_uActive << " ray id " << ray.id << " shape " << ray.extra << " working tested "
            << construction.getBuilderVars().placementState << " at " << construction.getBuilderVars().tested.position
            << " kind " << int(construction.getBuilderVars().tested.kind) << " synced at " << preview().position
            << " in hand " << player()->getCharacter()->getEquippedTool().uuid.toString() << " selected "
            << construction.getSelectedItem().uuid.toString() << " ghost of " << ghost.m_shape.toString();
        detail = out.str();
        return Seen::NoGhost;
    }
    const Construction::BuilderVars vars = preview();
    // The ghost as drawn, and the frame of the body it is meant for.
    const btTransform drawn = vars.bodyTransform * vars.shapeTransform;
    btTransform frame = btTransform::getIdentity();
    if (vars.kind == 4 || vars.kind == 7) {
        const auto body = g_vorlixGOMBase->getBody(vars.targetId);
        if (body) frame = body->getWorldTransform();
    }
    Vec3i low, high;
    cellBoxExtent(rotateCellBox(vars.m_newShape_l->getCellBox(), vars.m_zAxis_l, vars.xAxis), vars.position, low,
                  high);
    const btVector3 hit = frame.inverse() * ray.pointWorld;
    // How far the cross-hair's point lies outside the cells the ghost covers, in the target's frame.
    btVector3 outside(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        const float lo = low[i] * 0.25f, hi = high[i] * 0.25f;
        outside[i] = hit[i] < lo ? lo - hit[i] : hit[i] > hi ? hit[i] - hi : 0.0f;
    }
    const float drawnOff = drawn.getOrigin().distance(frame * vars.shapeTransform.getOrigin());
    out << ", ghost cells " << low << ".." << high << " kind " << int(vars.kind) << ", cross-hair "
        << outside.length() << " m outside them, drawn " << drawnOff << " m off";
    const bool blocked = vars.placementState == Construction::Colliding;
    if (!build) {
        detail = out.str();
        if (outside.length() > 0.15f || drawnOff > 0.01f) return Seen::GhostAway;
        return blocked ? Seen::Blocked : Seen::Built;
    }
    const std::size_t before = shapesOf(part).size();
    const std::size_t joints = g_vorlixGOMBase->getJointMap().count();
    quickClick(EAction::Create);
    const auto builtCount = [&] {
        return shapesOf(part).size() + g_vorlixGOMBase->getJointMap().count() - before - joints;
    };
    for (int i = 0; i < 30 && builtCount() == 0; ++i) paced(1);
    detail = out.str();
    const bool built = builtCount() != 0;
    if (outside.length() > 0.15f || drawnOff > 0.01f) return Seen::GhostAway;
    if (blocked) return built ? Seen::BlockedButBuilt : Seen::Blocked;
    if (!built) return Seen::NothingBuilt;
    // Where it was built: the new part's centre against the ghost's.
    btVector3 centre = drawn.getOrigin();
    bool found = false;
    for (const auto& shape : shapesOf(part)) {
        const auto body = rigid_body_detail::asBody(shape->getParentBody());
        const btVector3 at = body->getWorldTransform() * shape->getLocalTransform().getOrigin();
        if (at.distance(centre) < 0.01f) found = true;
    }
    if (!found && g_vorlixGOMBase->getJointMap().count() > joints) {
        for (std::uint32_t i = 0; i < g_vorlixGOMBase->getJointMap().count(); ++i) {
            const auto joint = g_vorlixGOMBase->getJointMap().valueAt(i);
            if (!joint->getChildShapeA() || !joint->getBodyA()) continue;
            const btVector3 cell = (toVector(joint->getPositionA()) + btVector3(0.5f, 0.5f, 0.5f)) * 0.25f;
            if ((joint->getBodyA()->getWorldTransform() * cell).distance(centre) < 0.01f) found = true;
        }
    }
    return found ? Seen::Built : Seen::BuiltElsewhere;
}

TEST_P(PlacementTableTest, EveryPartOnEachFaceShowsItsGhostAtTheCrossHairAndIsBuiltThereOrIsShownBlocked)
{
    const Surface surface = std::get<0>(GetParam());
    const auto faces = buildSurface(surface);
    ASSERT_FALSE(faces.empty()) << m_console.dump();
    const auto parts = gameDataParts();
    ASSERT_GT(parts.size(), 30u);
    for (const auto& [set, part] : parts) {
        for (const auto& [face, point] : faces) {
          // Every rotation the turn keys give shows the ghost at the cross-hair; the unturned part
          // and one turned over (past the turns about the face's normal) are built with a click.
          for (std::int32_t rotation = 0; rotation < Construction::kRotationCount; ++rotation) {
            const bool build = rotation == 0 || rotation == 5;
            std::string detail;
            const Seen seen = walkCell(part, point, rotation, build, detail);
            std::cout << set << " " << part.toString() << " " << surfaceName(surface) << " "
                      << (face == Face::Side ? "side" : "top") << " r" << rotation << ": " << seenName(seen) << " ("
                      << detail << ")" << std::endl;
            // A joint needs the face of a block or a part: the ground, the lift and another joint's
            // free face take none, and the preview shows no ghost there.
            const bool jointWithoutFace = set == "joints" && (surface == Surface::Lift || surface == Surface::Ground ||
                                                              surface == Surface::JointPart);
            if (jointWithoutFace) {
                EXPECT_EQ(seen, Seen::NoGhost) << part.toString() << " turned " << rotation << ": " << detail;
                continue;
            }
            EXPECT_TRUE(seen == Seen::Built || seen == Seen::Blocked)
                << set << " " << part.toString() << " on the " << (face == Face::Side ? "side" : "top")
                << " turned " << rotation << ": " << seenName(seen) << " (" << detail << ")";
            if (!build) continue;
            // What was built goes again through the requests a held removal sends, so the next
            // part is aimed at the same face.
            for (const auto& shape : shapesOf(part)) {
                if (shape == m_surface) continue;
                RemoveRecord record;
                record.targetId = shape->getParentBody()->getId();
                record.childShapeId = shape->getId();
                record.targetType = 4;
                g_vorlixClient2ServerEvents->m_remove.push_back(record);
            }
            for (std::uint32_t i = 0; i < g_vorlixGOMBase->getJointMap().count(); ++i) {
                const auto joint = g_vorlixGOMBase->getJointMap().valueAt(i);
                if (joint->getChildShapeA() != m_surface || surface != Surface::JointPart)
                    g_vorlixClient2ServerEvents->m_removeJoint.push_back(static_cast<std::uint32_t>(joint->getId()));
            }
            {
                frames(10);
                ASSERT_EQ(shapesOf(part).size(), m_surface && part == m_surface->getShape()->getUuid() ? 1u : 0u)
                    << part.toString() << " was not removed\n" << m_console.dump();
                ASSERT_EQ(g_vorlixGOMBase->getJointMap().count(), surface == Surface::JointPart ? 1u : 0u)
                    << part.toString() << " was not removed\n" << m_console.dump();
            }
          }
        }
    }
    turnTo(0);
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, PlacementTableTest,
    ::testing::Combine(::testing::Values(Surface::Block, Surface::Row, Surface::Box, Surface::Part, Surface::JointPart,
                                         Surface::Lift, Surface::Ground),
                       ::testing::Values(Pace::Quick, Pace::Loaded)),
    [](const ::testing::TestParamInfo<std::tuple<Surface, Pace>>& info) {
        return std::string(surfaceName(std::get<0>(info.param))) +
               (std::get<1>(info.param) == Pace::Quick ? "Quick" : "Loaded");
    });

}  // namespace
