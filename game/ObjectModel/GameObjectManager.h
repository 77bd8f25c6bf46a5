#pragma once
// The game's object registry: everything GOMBase keeps, plus the client side of the objects. The
// play session makes the one instance (g_vorlixGameObjectManager); a host's server and its own
// client share it.
//
// Every override calls the registry's operation and adds its own steps around it: the graphics
// state of the characters and lifts of the visible world, ray-test objects for joints in the
// client physics' collision world, the character events every participant receives, the turn
// pivot of steering seats, the body-update queue the lifts fill from the physics tasks and the
// send queues of interactable parts and lifts. On the server it hands every object to
// replication.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "game/ObjectModel/CreationReporter.h"

class BitStream;
class CharacterGraphics;
class LiftGraphics;
class SkeletonResource;
class btCollisionObject;
class btCollisionShape;
class btCompoundShape;

// A joint's object in the client collision world: the compound holds the joint's shape as its
// one child; the proxy names the joint to a ray that hits it.
struct JointCollisionRecord {
    std::shared_ptr<btCollisionObject> collisionObject;
    std::shared_ptr<btCollisionShape> jointShape;
    std::shared_ptr<btCompoundShape> compoundShape;
    std::shared_ptr<JointPhysicsProxy> proxy;
    std::int32_t revision = 0;
};

class GameObjectManager : public GOMBase {
public:
    // Body ids kept per frame; further queueBodyUpdate calls are counted and dropped.
    static constexpr std::uint32_t kBodyUpdateCapacity = 1024;

    // The skeleton of a part's first mesh, or null; the shape database's by default.
    using PartSkeletonSource = std::function<const SkeletonResource*(const Uuid& partUuid)>;
    // What the local player's first-person hands do with its own character's events.
    using HandsEventSink = std::function<void(std::uint8_t kind)>;

    // Registers the character-event receiver with the session's message manager, when there is
    // one.
    GameObjectManager();
    ~GameObjectManager() override;

    // Withdraws everything from the creation renderer before the registry empties.
    void cleanUp() override;
    // Any thread: each call takes its own slot with one atomic add, no lock.
    void queueBodyUpdate(std::int32_t bodyId) override;
    void onGameTick(std::uint32_t uTickCount) override;
    // Also brings the creation renderer in line with the registry and writes every drawn body's
    // pose into its transform slot.
    void synchronizedUpdate(float dt) override;
    void applyTick(std::int32_t tickIndex) override;
    // Drains the body-update queue after the base step; every queued id must still have a proxy.
    void synchronize(float dt, std::uint32_t tickCount) override;

    bool addController(const std::shared_ptr<ControllerBase>& controller) override;
    bool addCharacter(const std::shared_ptr<Character>& character) override;
    bool removeCharacter(const std::shared_ptr<Character>& character) override;
    bool addLift(const std::shared_ptr<Lift>& lift) override;
    bool removeLift(const std::shared_ptr<Lift>& lift) override;
    // A joint's ray-test object is dropped when the joint changed, wants destruction, stopped
    // asking for one or follows its state (springs, pistons); it is made again, at body A's
    // simulated place, in the tick's second joint pass.
    void removeJointPhysics(const std::shared_ptr<Joint>& joint) override;
    void addJointPhysics(const std::shared_ptr<Joint>& joint) override;
    const std::map<std::int32_t, JointCollisionRecord>& getJointCollisionMap() const { return m_jointCollisionMap; }

    // Payload: int32 character id, uint8 event kind. Events of characters without graphics
    // (another world, or gone) are dropped.
    void onCharacterEvent(BitStream& stream);
    void setHandsEventSink(HandsEventSink sink) { m_handsEventSink = std::move(sink); }
    void setPartSkeletonSource(PartSkeletonSource source) { m_partSkeletonSource = std::move(source); }

    // The session's simulation step, on its own thread: every interactable part's per-tick
    // evaluation (the hand-over it runs between the two ticks of a two-tick frame, while the
    // worlds wait at the phase barriers, is GOMBase::handOverBetweenTicks).
    void evaluateControllers();

    // -1 while the client world shows none. Characters have graphics only in the visible world;
    // lifts in it always, and in another world from their registration until the view changes.
    void setVisibleWorld(std::int32_t worldId);
    std::int32_t getVisibleWorld() const { return m_visibleWorldId; }
    void preRender(float dt);
    void rebuildNameTags();
    // After each client physics step: the rag dolls of other players' seated characters follow
    // their seats (the local player moves its own).
    void followRagDolls();
    std::shared_ptr<CharacterGraphics> getCharacterGraphics(std::int32_t characterId) const;
    std::shared_ptr<LiftGraphics> getLiftGraphics(std::int32_t liftId) const;
    // The lift platform is drawn moving at its own speed: 6.5 levels per second.
    static constexpr float kLiftDisplaySpeed = 6.5f;

    // Client states of interactable parts (message 169) and the local user's lift action (171),
    // queued each tick while they wait to be sent. The writers write the front entry's id and
    // state and clear the object's pending mark; they return false, writing nothing, when the
    // object has gone since. The send step pops the entry either way.
    bool hasControllerAction() const { return !m_dirtyControllerIds.empty(); }
    bool writeControllerAction(BitStream& stream);
    void popControllerAction() { m_dirtyControllerIds.pop_front(); }
    bool hasLiftAction() const { return !m_dirtyLiftIds.empty(); }
    bool writeLiftAction(BitStream& stream);
    void popLiftAction() { m_dirtyLiftIds.pop_front(); }

    // Calls since the last synchronize; may exceed kBodyUpdateCapacity.
    std::uint32_t getQueuedBodyUpdateCount() const { return m_bodyUpdateCount.load(); }

protected:
    // Server: hands every registered object to replication each tick.
    void reportObject(const std::shared_ptr<NetObj>& object) override;

private:
    std::shared_ptr<CharacterGraphics> createCharacterGraphics(const std::shared_ptr<Character>& character);
    void removeCharacterGraphics(const std::shared_ptr<Character>& character);
    std::shared_ptr<LiftGraphics> createLiftGraphics(const std::shared_ptr<Lift>& lift);
    void removeLiftGraphics(const std::shared_ptr<Lift>& lift);
    // Characters other than the local user's own, whose graphics its player drives.
    bool isRemote(const CharacterGraphics& graphics) const;
    void updateCharacterFlags();
    void moveLiftHeights(float dt);
    void readSteeringTurn(ControllerBase& controller);
    void dropJointCollision(std::map<std::int32_t, JointCollisionRecord>::iterator record);

    std::int32_t m_visibleWorldId = -1;
    std::map<std::int32_t, std::shared_ptr<CharacterGraphics>> m_characterGraphicsMap;
    std::map<std::int32_t, std::shared_ptr<LiftGraphics>> m_liftGraphicsMap;
    std::map<std::int32_t, JointCollisionRecord> m_jointCollisionMap;
    std::array<std::int32_t, kBodyUpdateCapacity> m_bodyUpdateIds{};
    std::atomic<std::uint32_t> m_bodyUpdateCount{0};
    std::deque<std::int32_t> m_dirtyControllerIds;
    std::deque<std::int32_t> m_dirtyLiftIds;
    HandsEventSink m_handsEventSink;
    PartSkeletonSource m_partSkeletonSource;
    bool m_receiverRegistered = false;
    CreationReporter m_creationReporter;
};

extern GameObjectManager* g_vorlixGameObjectManager;
