#pragma once
// The local player's build preview. While the item in hand is a block or a part it follows the
// look ray, works out where the item would go on the body, joint, lift or ground under the cursor,
// lets the player turn it and drag blocks out to larger sizes, has the collision test run after
// each physics step, shows the ghost (marked when blocked) with the shapes it would touch tinted,
// and on release of the create input queues a build request. The server decides.
//
// Threads: update and its helpers run on the session's simulation chore and testCollision on the
// client world's physics step; they write only m_builderVars and the working fields. synchronize
// runs on the main thread after the join and is the only writer of m_builderVarsSync, which is
// all that preRender, the rotation sound and the request read.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/Framework/Aligned16.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"

class AudioEventInterface;
class ChildShape;
class Joint;
class RigidBody;
class Shape;

class Construction : public Aligned16Base {
public:
    // Shape flags of the items the preview handles, of blocks and of face-mounted parts.
    static constexpr std::uint32_t kPreviewFlagMask = 0x1e7;
    static constexpr std::uint32_t kBlockFlag = 0x8;
    static constexpr std::uint32_t kFaceMountedFlag = 0x10;
    static constexpr std::int32_t kRotationCount = 24;
    // Seconds the create input is held before the placement arrows show.
    static constexpr float kDragIndicatorSeconds = 0.1f;
    // How long a release waits for the collision test of the candidate it commits; a physics step
    // comes every 25 ms of play.
    static constexpr float kCommitWaitSeconds = 0.5f;
    // How far below a ground surface a placement point is pushed.
    static constexpr float kGroundInset = -0.094f;
    // The game mode in which placing takes the items from the selected hotbar slot.
    static constexpr std::int32_t kItemConsumingGameMode = 14;
    // Colour of the shapes the candidate would touch (0xAABBGGRR).
    static constexpr std::uint32_t kTouchTint = 0xff4fc227u;

    enum State : std::int32_t { Idle = 0, Pressed = 1, Dragging = 2, Commit = 3, Blocked = 4 };
    enum CollisionResult : std::int32_t { NotTested = 0, Free = 1, Colliding = 2 };

    using EventCallback = std::function<void(ECharacterEvent)>;
    // The number of the selected item in the selected hotbar slot.
    using InventoryCount = std::function<std::int32_t()>;

    // What a collision result was found for: the placement of one candidate.
    struct TestedPlacement {
        std::uint8_t kind = 1;
        std::int32_t targetId = 0;
        std::int32_t jointId = -1;
        Uuid shape;
        Vec3i size;
        Vec3i position;
        Vec3i m_zAxis_l;
        Vec3i xAxis;

        friend bool operator==(const TestedPlacement&, const TestedPlacement&) = default;
    };

    // One placement candidate.
    struct BuilderVars {
        std::int32_t targetId = 0;  // body (kinds 4 and 7) or lift (kind 5)
        std::int32_t jointId = -1;
        std::uint8_t kind = 1;  // kind of the ray hit; 1 when the hit is not usable
        ItemData item;          // the item m_newShape_l was made for
        btTransform bodyTransform = btTransform::getIdentity();
        btTransform shapeTransform = btTransform::getIdentity();
        std::shared_ptr<Shape> m_newShape_l;
        Vec3i position;
        Vec3i m_zAxis_l{0, 0, 1};
        Vec3i xAxis{1, 0, 0};
        std::uint8_t valid = 0;
        std::int32_t placementState = NotTested;
        // The candidate that placementState was found for: the synced one of the physics step,
        // which lags a step behind the candidate it is copied with.
        TestedPlacement tested;
        std::set<std::shared_ptr<ChildShape>> touchingShapes;
        std::int32_t inventoryCount = 0;
    };

    // Origin and direction in the target's frame.
    struct LocalRay {
        btVector3 origin{0, 0, 0};
        btVector3 direction{0, 0, 1};
    };

    Construction();
    virtual ~Construction();
    Construction(const Construction&) = delete;
    Construction& operator=(const Construction&) = delete;

    // Create input 0 up, 1 pressed, 2 held, 3 released; true when a build request was queued.
    bool update(std::int32_t createButtonState, const RaycastResult& ray, float dt);
    // After each physics step of the client world: the collision result of the synced candidate.
    void onPhysicsStep();
    std::int32_t testCollision();
    void synchronize();
    void preRender();
    void rotateNext();
    void rotatePrevious();
    void cancel();

    // The item in hand changed: the preview starts over for it.
    void setSelectedItem(const ItemData& item);
    void setEventCallback(EventCallback callback) { m_eventCallback = std::move(callback); }
    void setInventoryCount(InventoryCount count) { m_inventoryCount = std::move(count); }
    // Idle, for the player's cancel when both buttons are pressed.
    void setIdle() { m_iState = Idle; }

    const ItemData& getSelectedItem() const { return m_selectedItem; }
    std::int32_t getState() const { return m_iState; }
    std::int32_t getRotationIndex() const { return m_iRotationIndex; }
    float getHoldTime() const { return m_fHoldTime; }
    std::uint32_t getPlacementValid() const { return m_uPlacementValid; }
    const Vec3i& getAdjacentCell() const { return m_adjacentCell; }
    const Vec3i& getNormalLocal() const { return m_normalLocal_l; }
    const BuilderVars& getBuilderVars() const { return m_builderVars; }
    const BuilderVars& getSyncedBuilderVars() const { return m_builderVarsSync; }
    // Items the dragged candidate takes: its cells for a block, 1 for a part, 0 when not dragging.
    std::int32_t getRequiredCount() const;
    bool isDragIndicatorShown() const { return m_bDragIndicator; }

    // The placement steps, in the order update runs them.
    void updateTarget(const RaycastResult& ray, std::uint32_t shapeFlags, const ItemData& item);
    // The candidate's axes for the rotation index on the aimed face. On a body or a joint a part
    // bonds only through its sticky faces: the index counts through the turns of its rotation set
    // that put a sticky face against the aimed one, so no turn leaves a part that cannot go there.
    // A part sticky all round takes every turn of its set, as does any part on the ground or a lift.
    void turnCandidate();
    bool evaluatePlacement(const LocalRay& localRay, Vec3i& position, Vec3i& adjacentCell);
    bool isLiftTargetBlocked() const;
    bool placeBlock(const LocalRay& localRay, Vec3i& position, Vec3i& adjacentCell);
    bool placePart(const LocalRay& localRay, Vec3i& position, Vec3i& adjacentCell);
    bool placeOnGround(const LocalRay& localRay, Vec3i& position, Vec3i& adjacentCell);
    bool sendBuildRequest();

private:
    std::shared_ptr<RigidBody> targetBody() const;
    static TestedPlacement placementOf(const BuilderVars& vars);
    // Whether a block of that size at that position may attach to the target over the aimed cell.
    bool canAttachBlock(const std::shared_ptr<RigidBody>& body, const Vec3i& position, const Vec3i& size,
                        const Vec3i& aimedCell, const std::shared_ptr<ChildShape>& target,
                        const std::shared_ptr<Joint>& joint) const;
    void setBlockSize(const Vec3i& size);
    void playResizeSound(const Vec3i& position, const Vec3i& size);
    void clearCandidate();
    void updateTouchHighlight(bool show);

    EventCallback m_eventCallback;
    InventoryCount m_inventoryCount;
    ItemData m_selectedItem;
    std::int32_t m_iRotationIndex = 0;
    std::int32_t m_iState = Idle;
    std::uint32_t m_uShapeFlags = 0;
    std::int32_t m_iTargetShapeId = -1;
    btVector3 m_pointLocal{0, 0, 0};
    Vec3i m_normalLocal_l;
    Vec3i m_adjacentCell;
    std::uint32_t m_uPlacementValid = 0;
    std::shared_ptr<AudioEventInterface> m_resizeSound;
    float m_fHoldTime = 0.0f;
    // Seconds a release has waited for the collision test of the candidate it commits.
    float m_fCommitWait = 0.0f;
    RaycastResult m_pressRay;
    // Written on the chore, read by preRender: the placement arrows are wanted.
    bool m_bDragIndicator = false;
    BuilderVars m_builderVars;
    BuilderVars m_builderVarsSync;
    // Child shape ids currently drawn tinted in the build batches.
    std::vector<std::uint32_t> m_highlighted;
};
