// The seated character as the game draws it: the animated character made of the game's own body
// part models and tool models, loaded from their files as the game loads them, sat in each of the
// game's seats by its rag doll, and every part's vertices skinned by the bone matrices the shaders
// get. The figure is checked against the seat's own model, placed as the seat is drawn.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>
#include <json/json.h>

#include "GameSeats.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/MeshImporter.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/SkeletonResource.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "game/Character/AnimatedCharacter.h"
#include "support/TestSupport.h"

namespace {

const std::string kData = std::string(VORLIX_DATA_DIR) + "/Data";
constexpr float kCell = 0.25f;

std::uint32_t vertexFlags(const Json::Value& includes)
{
    const std::map<std::string, std::uint32_t> bits = {{"POSITION", MeshVertexFlag::Position},
                                                       {"NORMAL", MeshVertexFlag::Normal},
                                                       {"VERTEX_COLOR", MeshVertexFlag::Color},
                                                       {"BLEND_INDICES", MeshVertexFlag::BoneIndices},
                                                       {"BLEND_WEIGHTS", MeshVertexFlag::BoneWeights}};
    std::uint32_t flags = 0;
    for (const Json::Value& name : includes)
        if (bits.count(name.asString())) flags |= bits.at(name.asString());
    return flags;
}

std::string expanded(const std::string& path) { return kData + path.substr(std::string("$GAME_DATA").size()); }

// The models of a renderable file's first level, imported as the game imports them, kept with
// the skeleton each brings.
struct LoadedModel {
    std::unique_ptr<MCO> mesh;
    std::unique_ptr<SkeletonResource> skeleton;
};

class GameCharacter {
public:
    GameCharacter()
    {
        directories.addPathVariable("$GAME_DATA", kData);
        AnimatedMesh::Services services;
        services.processor = &processor;
        services.resources = &resources;
        services.loadRenderable = [this](const std::string& path, const AnimatedMesh::LoadOptions&) -> std::shared_ptr<rend::Renderable> {
            Json::Value definition;
            std::ifstream(expanded(path)) >> definition;
            const Json::Value& lod = definition["lodList"][0];
            LoadedModel model;
            model.mesh = MeshImporter::import(vertexFlags(lod["includes"]), lod["mesh"].asString(), cache / "Cache/Mesh/");
            if (!model.mesh) return nullptr;
            model.skeleton = model.mesh->nodes.empty() ? nullptr : SkeletonResource::create(*model.mesh);
            auto renderable = std::make_shared<rend::Renderable>(false, 1, 1);
            renderable->m_lods[0].skeleton = model.skeleton.get();
            models[renderable.get()] = std::move(model);
            return renderable;
        };
        character.initialize(services, "char_male", false, false);
    }

    // Every vertex of the entry as the character shader places it: skinned by the entry's bone
    // matrices, then by the model's transform.
    std::vector<btVector3> drawn(std::uint32_t id)
    {
        AnimatedMesh& mesh = *character.shared->mesh;
        AnimatedMesh::SubMeshEntry& entry = mesh.getSubMesh(id);
        const MCO& model = *models.at(entry.renderable.get()).mesh;
        Transform placement = mesh.getTransform();
        const glm::mat4 world = placement.getMatrix();
        const std::uint32_t flags = model.vertexFlags;
        const std::uint32_t stride = buildVertexLayout(nullptr, flags);
        std::vector<btVector3> out;
        for (const MCO::SubMeshData& sub : model.subMeshes)
            for (std::uint32_t v = 0; v < sub.vertexCount; ++v) {
                const float* vertex = sub.vertices.data() + std::size_t(v) * stride;
                const float* position = vertex + vertexChannelOffset(flags, MeshVertexFlag::Position);
                const float* indices = vertex + vertexChannelOffset(flags, MeshVertexFlag::BoneIndices);
                const float* weights = vertex + vertexChannelOffset(flags, MeshVertexFlag::BoneWeights);
                glm::mat4 skin(0.0f);
                for (int k = 0; k < 4; ++k)
                    skin += weights[k] * entry.boneMatrices.at(std::min<std::size_t>(std::size_t(indices[k]), entry.boneMatrices.size() - 1));
                const glm::vec4 p = world * skin * glm::vec4(position[0], position[1], position[2], 1.0f);
                out.emplace_back(p.x, p.y, p.z);
            }
        return out;
    }

    testsupport::TempFolder cache;
    DirectoryManager directories;
    rend::RenderableProcessor processor{nullptr, 0};
    ResourceManager resources{0};
    std::map<const rend::Renderable*, LoadedModel> models;
    AnimatedCharacter character;
};

// A seat's model as it is drawn: its vertices in cells, placed by the seat shape's frame.
std::vector<btVector3> drawnSeat(const std::string& meshPath, const btTransform& seatFrame)
{
    testsupport::TempFolder cache;
    const std::unique_ptr<MCO> model = MeshImporter::import(MeshVertexFlag::Position, expanded(meshPath), cache / "Cache/Mesh/");
    std::vector<btVector3> out;
    if (!model) return out;
    for (const MCO::SubMeshData& sub : model->subMeshes)
        for (std::uint32_t v = 0; v < sub.vertexCount; ++v) {
            const float* p = sub.vertices.data() + std::size_t(v) * 3;
            out.push_back(seatFrame(btVector3(p[0], p[1], p[2]) * kCell));
        }
    return out;
}

// The least and greatest of the points along a direction.
std::pair<float, float> span(const std::vector<btVector3>& points, const btVector3& direction)
{
    std::pair<float, float> out(1e9f, -1e9f);
    for (const btVector3& p : points) {
        out.first = std::min(out.first, p.dot(direction));
        out.second = std::max(out.second, p.dot(direction));
    }
    return out;
}

// The body part models in the order the character adds them (ids 1 to 7).
enum Part : std::uint32_t { Head = 1, Chest, Hands, Feet, Legs, Hair, Backpack };

// The game's character in each of the game's seats, built upright on a level creation as a
// player builds it and on a turned one: drawn, the figure sits on the seat's model. The hips
// and thighs rest on the cushion, the head and hair stand above the seat's top, the legs reach
// out past its front and the soles rest on the floor the seat stands on; no part is drawn away
// from the seat.
TEST(SeatedFigure, EveryPartOfTheDrawnCharacterSitsOnTheSeatsModel)
{
    testsupport::RecordingConsole console;
    const gameseats::Mount mounts[] = {
        {"upright on a level creation", btQuaternion::getIdentity(), {0, -1, 0}, {1, 0, 0}},
        {"upright on a creation turned 200 degrees", btQuaternion(btVector3(0, 0, 1), 3.49f), {1, 0, 0}, {0, 1, 0}},
    };
    const std::vector<gameseats::GameSeat> seats = gameseats::load();
    for (const gameseats::GameSeat& gameSeat : seats) {
        const Json::Value& part = gameSeat.part;
        const std::shared_ptr<SeatController>& seat = gameSeat.seat;
        for (const gameseats::Mount& mount : mounts) {
            SCOPED_TRACE(std::string(gameSeat.driver ? "driver's seat " : "seat ") + mount.what);
            const gameseats::BuiltSeat built(gameSeat, mount);
            const btTransform& seatFrame = built.frame;
            const std::vector<btVector3> seatModel = drawnSeat(part["renderable"]["lodList"][0]["mesh"].asString(), seatFrame);
            ASSERT_FALSE(seatModel.empty());
            // Built upright, the seat's model stands along its y with its front towards its z:
            // its backrest, the rearmost part, rises to its top.
            const btVector3 up = seatFrame.getBasis().getColumn(1);
            const btVector3 front = seatFrame.getBasis().getColumn(2);
            ASSERT_GT(up.z(), 0.999f);
            const auto [bottom, top] = span(seatModel, up);
            const auto [seatBack, seatFront] = span(seatModel, front);
            float backrestTop = -1e9f;
            for (const btVector3& p : seatModel)
                if (p.dot(front) < seatBack + 0.5f * kCell) backrestTop = std::max(backrestTop, p.dot(up));
            EXPECT_NEAR(backrestTop, top, 0.1f * kCell);

            GameCharacter game;
            AnimatedCharacter& character = game.character;
            PhysicsBase physics{4096};
            physics.initWorld();
            btDynamicsWorld& world = *physics.getDynamicsWorld();
            std::shared_ptr<RagDoll2> ragDoll;
            character.setRagDollFactory([&]() -> std::shared_ptr<CharacterRagDoll> {
                ragDoll = std::make_shared<RagDoll2>(gameseats::lookupAt(seatFrame, seat), [&] { return &world; });
                return ragDoll;
            });
            character.preRender(0.025f);
            character.createRagDoll(seat->getRagdollFile(), true, 3);
            ASSERT_NE(ragDoll, nullptr);
            gameseats::settle(physics, *ragDoll);
            // The head sits upright, leaning to neither side: its side axis lies level and its
            // up axis stays across the hips' side axis (the hips are held in the seat).
            const btMatrix3x3& head = ragDoll->findBody("Head")->rigidBody->getWorldTransform().getBasis();
            const btVector3 side = ragDoll->findBody("Hips")->rigidBody->getWorldTransform().getBasis().getColumn(0);
            EXPECT_LT(std::abs(head.getColumn(0).dot(up)), 0.035f);
            EXPECT_LT(std::abs(head.getColumn(2).dot(side)), 0.035f);
            // Seated, the character's model stays at the origin, unturned.
            character.position = glm::vec3(0.0f);
            character.yaw = 0.0f;
            character.preRender(0.025f);

            const btVector3 centre = seatFrame.getOrigin();
            std::map<std::uint32_t, std::vector<btVector3>> drawn;
            for (std::uint32_t id = Head; id <= Backpack; ++id) {
                SCOPED_TRACE("body part " + std::to_string(id));
                drawn[id] = game.drawn(id);
                ASSERT_FALSE(drawn[id].empty());
                for (const btVector3& p : drawn[id]) ASSERT_LT(p.distance(centre), 1.5f) << p.x() << " " << p.y() << " " << p.z();
            }
            const float soles = span(drawn[Feet], up).first;
            // The soles on the floor the seat stands on, nothing through it.
            EXPECT_NEAR(soles, bottom, 0.1f);
            for (std::uint32_t id = Head; id <= Backpack; ++id) EXPECT_GT(span(drawn[id], up).first, bottom - 0.05f) << "body part " << id;
            // The head and hair stand out above the top of the seat (its backrest, the driver's
            // wheel), the chest sits up between them and the cushion.
            const auto [headLow, headHigh] = span(drawn[Head], up);
            const auto [chestLow, chestHigh] = span(drawn[Chest], up);
            EXPECT_GT(headHigh, top + 0.1f);
            EXPECT_GT(span(drawn[Hair], up).first, headLow);
            EXPECT_GT(chestLow, bottom + 0.1f);
            EXPECT_GT(chestHigh - chestLow, 0.4f);
            EXPECT_LT(chestHigh, headHigh);
            // The legs reach out past the seat's front, the feet further still; the backpack on
            // the back, behind the chest's front.
            EXPECT_GT(span(drawn[Legs], front).second, seatFront);
            EXPECT_GT(span(drawn[Feet], front).second, span(drawn[Legs], front).second - 0.05f);
            EXPECT_LT(span(drawn[Backpack], front).second, span(drawn[Chest], front).second);
            // The hands hang at the sides or lie forward, below the shoulders.
            EXPECT_LT(span(drawn[Hands], up).second, chestHigh);
            character.releaseRagDoll();
        }
    }
    EXPECT_EQ(seats.size(), 2u);
    EXPECT_EQ(console.count("RagDoll2"), 0) << console.dump();
}

// A seat built on a floor stands on it in every rotation the builder offers: its y (its model's
// up) along the floor's normal, facing each of the four ways once.
TEST(SeatedFigure, SeatsBuiltOnAFloorStandUpright)
{
    testsupport::RecordingConsole console;
    DirectoryManager directories;
    directories.addPathVariable("$GAME_DATA", kData);
    directories.addPathVariable("$SURVIVAL_DATA", std::string(VORLIX_DATA_DIR) + "/Survival");
    UuidNetworkMap networkMap;
    UniqueIdProvider ids;
    ShapeManager shapes{kData};
    shapes.loadShapeSets();
    for (const gameseats::GameSeat& seat : gameseats::load()) {
        SCOPED_TRACE(seat.part["uuid"].asString());
        std::set<std::array<int, 3>> facings;
        for (std::uint32_t rotation = 0; rotation < 4; ++rotation) {
            Vec3i up, east;
            shapes.getRotation(uuidFromString(seat.part["uuid"].asString()), rotation, {0, 0, 1}, up, east);
            EXPECT_EQ(up.cross(east), Vec3i(0, 0, 1)) << "rotation " << rotation;
            facings.insert({up.x, up.y, up.z});
        }
        EXPECT_EQ(facings.size(), 4u);
    }
}

}  // namespace
