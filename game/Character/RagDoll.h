#pragma once
// The body of a seated character: Bullet spheres joined by cone-twist constraints, built from a
// rag-doll definition file, pinned to the seat at the points the seat names, simulated by the
// client physics and written back into the character's skeleton as per-bone overrides. Exists
// on the client only, and only while its character sits. Main thread only, except followSeat,
// which runs after each client physics step while the main thread waits.
//
// Lengths: the file and the skeleton are in model units, the bodies in physics units
// (model x 0.25).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/mat4x4.hpp>

#include "VorlixCommon/Framework/Aligned16.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/renderer/Transform.h"
#include "game/Character/CharacterRagDoll.h"

class AnimatedMesh;
namespace Json {
class Value;
}
class ManualSkeletonAnimation;
class SeatController;

struct RagDollBody {
    // -1 for a root.
    std::int32_t parentIndex = -1;
    std::shared_ptr<btRigidBody> rigidBody;
    std::shared_ptr<btSphereShape> shape;
    // To the parent; empty for a root or a body whose definition has no cone twist.
    std::shared_ptr<btConeTwistConstraint> constraint;
    std::string name;
    Skeleton::Bone* bone = nullptr;
    // The bone's frame in the body's frame at rest.
    btTransform boneInBody = btTransform::getIdentity();
    // Rest position of the body centre, physics units.
    btVector3 offset{0, 0, 0};
};

class RagDoll2 : public Aligned16Base, public CharacterRagDoll {
public:
    static constexpr float kRagDollScale = 0.25f;
    // A definition builds at most this many bodies; further entries are refused with an error.
    static constexpr std::size_t kMaxBodies = 64;
    // Larger definition files are refused unread.
    static constexpr std::uintmax_t kMaxFileBytes = 1u << 20;
    // Collision group and mask of every body: they collide with rag-doll bodies only.
    static constexpr int kCollisionGroup = 0x40;

    // What the world says about the seat's child shape at one moment.
    struct SeatState {
        // The child shape exists (does not want destruction).
        bool shapeExists = false;
        // Its body and that body's physics proxy exist: the fields below are valid.
        bool frameKnown = false;
        // The shape's world frame: the body's world transform times the shape's frame in it.
        btTransform shapeWorld = btTransform::getIdentity();
        btVector3 linearVelocity{0, 0, 0};
        btVector3 angularVelocity{0, 0, 0};
        // The shape's interactable when it is a seat (or a steering seat); null otherwise.
        std::shared_ptr<SeatController> seat;
    };
    // Fills the state of the child shape with that id. The default reads the game's registry
    // (g_vorlixGOMBase) and the physics of the shape's world.
    using SeatLookup = std::function<void(std::int32_t shapeId, SeatState& state)>;
    static SeatLookup registrySeatLookup();
    // The world addToWorld() joins; the default is the client physics' dynamics world.
    using WorldSource = std::function<btDynamicsWorld*()>;
    static WorldSource clientWorld();

    explicit RagDoll2(SeatLookup lookup = registrySeatLookup(), WorldSource world = clientWorld());
    ~RagDoll2() override;
    RagDoll2(const RagDoll2&) = delete;
    RagDoll2& operator=(const RagDoll2&) = delete;

    // The mapped rig joint for a humanoid bone name ("LeftUpLeg" -> "jnt_left_upleg"); any other
    // name unchanged.
    static std::string mapBoneName(const std::string& name);

    // Builds the bodies from the definition at `path` for the male or female figure. The path
    // must lie in the game data ("$GAME_DATA/", "$SURVIVAL_DATA/") or in the folder of the
    // content variable given (the content that owns the seat); any other path, one that leaves
    // its folder by "..", or by a link once resolved, is refused with an error. A body whose
    // parent is not an earlier body, whose bone the skeleton lacks, or whose shape or joint
    // cannot be built is skipped with one error line; the others are built. Without bodies the
    // rag doll still exists and does nothing.
    void load(AnimatedMesh* mesh, const Transform& restTransform, const std::string& path, bool male,
              std::int32_t hostShapeId, const std::string& contentVariable = {});
    // The animated character's form: the mesh is kept alive while the rag doll poses it; the
    // parameter is the seat's child-shape id.
    void load(const std::shared_ptr<AnimatedMesh>& mesh, const Transform& baseTransform, const std::string& name, bool male,
              std::uint32_t parameter) override;

    // Adds every body (group and mask 0x40) and constraint (linked bodies do not collide) to the
    // world, enables the manual animation and places the bodies at the seat.
    void addToWorld(btDynamicsWorld* world);
    void addToWorld() override;
    // Takes everything out of the world it was added to; the skeleton's manual animation is
    // dropped. Harmless when not added.
    void removeFromWorld() override;
    // Once per physics step: the bodies the seat names are pinned to it, moving with it; the
    // "Head" body is pulled up so that the figure sits upright.
    void followSeat();
    // Where each body is drawn this frame: its last interpolation transform carried forward by
    // ticks x 0.025 + min(remainder, 0.05) - 0.025 seconds.
    void predictTransforms(std::uint32_t ticks, float tickRemainder);
    // Writes the predicted bodies into the skeleton's manual animation.
    void applyToSkeleton() override;

    // Null when the name is unknown.
    RagDollBody* findBody(const std::string& name);
    const std::vector<RagDollBody>& getBodies() const { return m_bodies; }
    const std::vector<btTransform>& getPredictedTransforms() const { return m_predictedTransforms; }
    std::int32_t getHostShapeId() const { return m_hostShapeId; }
    bool isInWorld() const { return m_world != nullptr; }

private:
    bool buildBody(const Json::Value& entry);
    void placeAtSeat();

    SeatLookup m_seatLookup;
    WorldSource m_worldSource;
    std::shared_ptr<AnimatedMesh> m_meshOwner;
    float m_ragDollScale = kRagDollScale;
    glm::mat4 m_modelMatrix{1.0f};
    glm::mat4 m_inverseRestMatrix{1.0f};
    AnimatedMesh* m_mesh = nullptr;
    ManualSkeletonAnimation* m_manualAnimation = nullptr;
    std::map<std::string, std::int32_t> m_nameToIndex;
    std::vector<RagDollBody> m_bodies;
    std::vector<btTransform> m_predictedTransforms;
    std::int32_t m_hostShapeId = -1;
    btDynamicsWorld* m_world = nullptr;
    // The figure has been put into the seat's frame once: a seat whose body is not there yet
    // when the rag doll is made (a game joining beside a seated player) places it on the first
    // step it is, instead of the pins dragging the figure in from where it rests.
    bool m_placed = false;
};
