#pragma once
// Base of every interactable part. A controller is a replicated object that sits on one host, a
// placed part or a joint (pistons and springs); it outputs to other controllers (its children)
// and to the joints it drives, takes part in the two-phase tick cycle, and serialises itself
// through one frame that every kind extends.
//
// Connections keep shared pointers in both directions (children, parents, joints), so every
// removal path breaks them explicitly: releaseConnections on the host's side, readDestroyData on
// a client.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>
#include <LinearMath/btTransform.h>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Interactables/ControllerTickStateHistory.h"
#include "VorlixCommon/ObjectModel/NetObj.h"

class BodyPhysicsProxy;
class ChildShape;
class Container2;
class RigidBody;

// Stored by each kind's constructor; a kind derived from another overwrites the base's value.
// The script API exposes the same numbers.
enum ControllerType : std::uint32_t {
    ControllerType_None = 0,
    ControllerType_ElectricMotor = 1,
    ControllerType_PetrolMotor = 2,
    ControllerType_Steering = 3,
    ControllerType_Seat = 4,
    ControllerType_Sequence = 5,
    ControllerType_Button = 6,
    ControllerType_Lever = 7,
    ControllerType_Sensor = 8,
    ControllerType_Thruster = 9,
    ControllerType_Radio = 10,
    ControllerType_Horn = 11,
    ControllerType_Tone = 12,
    ControllerType_Logic = 13,
    ControllerType_Timer = 14,
    ControllerType_ParticlePreview = 15,
    ControllerType_Spring = 16,
    ControllerType_SpotLight = 17,
    ControllerType_Light = 18,
    ControllerType_Chest = 19,
    ControllerType_Script = 20,
    ControllerType_Piston = 21,
    ControllerType_Simple = 22,
};

// Keys of a controller's audio event names, filled from the part definition.
enum ControllerAudioSlot : std::int32_t {
    ControllerAudioSlot_Enter = 0,
    ControllerAudioSlot_Exit = 1,
    ControllerAudioSlot_Enable = 2,
    ControllerAudioSlot_Disable = 3,
};

// Connection type masks. Every kind declares what it outputs and what it accepts; a joint
// declares one mask (bearing for rotational joints, none for the others).
enum ConnectionType : std::uint32_t {
    ConnectionType_None = 0,
    ConnectionType_Logic = 1,
    ConnectionType_Power = 2,
    ConnectionType_Bearing = 4,
    ConnectionType_Seated = 8,
    ConnectionType_Piston = 16,
};

// 0 no host, 1 a child shape, 2 a joint.
enum ControllerHostType : std::uint8_t {
    ControllerHostType_None = 0,
    ControllerHostType_ChildShape = 1,
    ControllerHostType_Joint = 2,
};

// A projectile, explosion, hammer or collision hit reported to the part it struck.
struct ControllerHit {
    Vec3f position;
    Vec3f normal;
    Vec3f velocity;
    // An explosion's destruction level as the script gave it.
    std::int32_t level = 0;
    // A collision's other side: what it is (0 unknown, 1 a block or part, 2 a harvestable), its
    // id, and the velocity of its surface at the contact.
    std::int32_t otherKind = 0;
    std::int32_t otherId = 0;
    Vec3f otherVelocity;
};

// The update state counts children and joints in one byte each.
constexpr std::size_t kMaxControllerLinks = 0xFF;
// Seconds the capacity and wiring alerts stay on the HUD.
constexpr float kControllerAlertSeconds = 4.0f;

class ControllerBase : public NetObj {
public:
    using ControllerPtr = std::shared_ptr<ControllerBase>;
    using JointPtr = std::shared_ptr<NetObj>;
    using ControllerList = std::vector<ControllerPtr>;
    using JointList = std::vector<JointPtr>;

    explicit ControllerBase(std::uint32_t id);
    // Releases the lists and the host pointers without disconnecting anything.
    ~ControllerBase() override;

    // ---- NetObj ---------------------------------------------------------------------------------
    NetObjType getNetObjType() const override { return NetObjType::Interactable; }
    // Also removes the controller from the render-side creation registry.
    void destroy() override;
    // The host body's; true without a host body.
    bool isPersistent() const override;
    // Host id (u32) and host type (u8); kinds append their own creation fields.
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    // Client tear-down: unlinks every parent, child and joint and the host.
    void readDestroyData(BitStream& stream, bool fromDatabase) override;
    // Child count (u8), per child its id (u32) and link data, joint count (u8), per joint its id
    // (u32) and link data; kinds append their fields after the joints.
    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    // Reconciles the connections with the listed ids, then bumps the revision. Kinds read their
    // own fields after calling this.
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    void onLoaded() override;

    // ---- Definition and host --------------------------------------------------------------------
    // Takes the object under the part's type key; false refuses the definition.
    virtual bool loadDefinition(const Json::Value& typeData);
    // Called once the registry holds the controller.
    virtual void onRegistered() {}
    // Called by the hosts only (child shape, joint). An empty pointer detaches.
    void _setHostChildShape(const std::shared_ptr<ChildShape>& childShape);
    void _setHostJoint(const JointPtr& joint);

    std::shared_ptr<ChildShape> getHostChildShape() const { return m_hostChildShape; }
    JointPtr getHostJoint() const { return m_hostJoint; }
    // The host child shape's body, else the host joint's body A, else empty.
    std::shared_ptr<RigidBody> getHostBody() const;
    std::uint8_t getHostType() const { return m_hostType; }
    std::uint32_t getHostId() const { return m_hostId; }
    void setHostId(std::uint32_t hostId) { m_hostId = hostId; }
    std::uint16_t getWorldId() const { return m_worldId; }
    std::uint32_t getMaxParentCount() const { return m_maxParentCount; }

    ControllerType getControllerType() const { return m_controllerType; }
    const std::map<std::int32_t, std::string>& getAudioEvents() const { return m_audioEvents; }
    void setAudioEvent(std::int32_t slot, const std::string& eventName) { m_audioEvents[slot] = eventName; }

    // Server removal, started by the host that loses the controller: unseats, drops children,
    // joints and parents. The host then detaches the controller and destroys it.
    void releaseConnections();

    // ---- Connections ----------------------------------------------------------------------------
    const ControllerList& getChildren() const { return m_controllerList; }
    const ControllerList& getParents() const { return m_parentList; }
    const JointList& getJoints() const { return m_jointList; }

    // Both directions; refused when the child refuses the parent or the list is full.
    virtual bool connectController(ControllerPtr child);
    virtual bool disconnectController(ControllerPtr child);
    bool findController(const ControllerPtr& child) const;
    virtual void disconnectAllControllers();
    virtual bool connectJoint(JointPtr joint);
    virtual bool disconnectJoint(JointPtr joint);
    bool findJoint(const JointPtr& joint) const;
    virtual void disconnectAllJoints();

    virtual bool addParent(ControllerPtr parent);
    virtual bool removeParent(ControllerPtr parent);
    virtual bool hasParent(const ControllerPtr& parent) const;

    // Server checks of a requested connection: masks share a bit, the child accepts another
    // parent, and this controller has a free slot of that type (showing the kind's alert when
    // it has none and showAlert is set). connectController itself checks only the lists.
    bool canConnectController(const ControllerPtr& child, bool showAlert) const;
    bool canConnectJoint(const JointPtr& joint, bool showAlert) const;

    virtual std::uint32_t getConnectionOutput() const;
    virtual std::uint32_t getConnectionInput() const;
    bool hasConnectionOutput(std::uint32_t connectionType) const;
    // How many more connections of the type this controller may output.
    virtual std::int32_t getFreeChildSlots(std::uint32_t connectionType, bool showAlert) const;

    virtual void clearConnectionsOutsideGroup(std::uint32_t jointGroup);
    // Server, every game tick.
    virtual void updateJointGroup();
    virtual void removeIllegalConnections();

    // ---- Tick cycle -----------------------------------------------------------------------------
    virtual void onGameTick(std::uint32_t tickCount);
    virtual void update(float dt);
    virtual void evaluate();
    virtual void onPhysicsTick();
    virtual void commit();
    virtual void postSynchronize(std::uint32_t tickCount);

    // ---- Outputs and player actions -------------------------------------------------------------
    virtual std::shared_ptr<Container2> getContainer() const;
    virtual bool hasContainer() const;
    virtual bool isInteractable() const;
    virtual bool onInteract(const std::shared_ptr<NetObj>& character);
    virtual bool onInteractRelease(const std::shared_ptr<NetObj>& character);
    virtual void onCharacterRemoved(const std::shared_ptr<NetObj>& character);
    virtual bool onAction(std::int32_t action);
    virtual bool onActionRelease(std::int32_t action);
    virtual bool isActive() const;
    virtual float getPower() const;
    virtual std::int32_t getOutputFor(const ControllerPtr& child) const;
    virtual float getOutputValueFor(const ControllerPtr& child) const;
    virtual void updateJointTargets();
    // Server: the host body was put on a lift.
    virtual void deactivate();
    virtual void onProjectile(const ControllerHit& hit);
    virtual void onExplosion(const ControllerHit& hit);
    virtual void onSledgehammer(const ControllerHit& hit);
    virtual void onCollision(const ControllerHit& hit);

    // ---- Placement ------------------------------------------------------------------------------
    // Host child shape's world frame, else the host joint's, else the identity.
    virtual btTransform getWorldMatrix() const;
    // The same frame from the host body's copy of the last tick, for readers on the main thread
    // or the session's task while the worlds step (attached effects, sounds); never the simulated
    // body.
    btTransform getTickWorldMatrix() const;
    // A joint host gives the centre of its grid cell in body space.
    virtual Vec3f getWorldPosition() const;
    // The part's frame from its body's physics proxy; false (out unchanged) without a child shape
    // host or without a proxy.
    bool getHostSimulationTransform(btTransform& out) const;
    // The physics proxy of the host body; empty without a host body or a proxy.
    std::shared_ptr<BodyPhysicsProxy> getHostBodyProxy() const;

    // ---- Presentation ---------------------------------------------------------------------------
    virtual std::uint32_t getColorNormal() const;
    virtual std::uint32_t getColorHighlight() const;
    virtual bool toggleControllerReversed(const ControllerPtr& child);
    virtual bool onControllerReverseRequest(const ControllerPtr& child);
    virtual bool toggleJointReversed(const JointPtr& joint);
    virtual bool onJointReverseRequest(const JointPtr& joint);
    virtual bool isJointReversed(const JointPtr& joint) const;
    virtual float getConnectionPointScale() const;
    virtual std::int32_t getPoseWeightCount() const;
    virtual float getPoseWeight(std::int32_t index) const;
    virtual bool hasUvFrameIndex() const;
    virtual std::int32_t getUvFrameIndex() const;
    // Position and velocity of the part, and the two local directions turned into world space
    // (a zero direction stays zero). Without a host or proxy all four keep the caller's values.
    virtual bool getAudioAttributes(Vec3f& position, Vec3f& velocity, Vec3f& axisA, Vec3f& axisB) const;

    // ---- State channels -------------------------------------------------------------------------
    // Per-link data inside the update state. The reader is given an empty pointer for an id the
    // receiver does not know, and must still consume the data so the record stays aligned.
    virtual void writeControllerLinkData(const ControllerPtr& child, BitStream& stream) const;
    virtual void readControllerLinkData(const ControllerPtr& child, BitStream& stream);
    virtual void writeJointLinkData(const JointPtr& joint, BitStream& stream) const;
    virtual void readJointLinkData(const JointPtr& joint, BitStream& stream);
    virtual bool isClientStateDirty() const;
    virtual void clearClientStateDirty();
    virtual void writeClientState(BitStream& stream) const;
    virtual void readClientState(BitStream& stream);
    // Server: a client state sent by the user senderUserId. Kinds whose requests act on a user's
    // own objects (seats) check the sender; the others read it as any client state.
    virtual void readClientStateFrom(std::uint64_t senderUserId, BitStream& stream);
    virtual void saveJson(Json::Value& object) const;
    virtual void loadJson(const Json::Value& object, std::int32_t version, bool fromImport);

protected:
    // Appends the one-bit tick state of `tick` (off when the bit is missing).
    static void readTickStateBit(ByteTickStateHistory& history, std::int32_t tick, BitStream& stream);
    // Client playback of a non-empty history at the playback tick; true when `active` changed.
    static bool playBackTickState(const ByteTickStateHistory& history, bool& active);
    // The connection part of readUpdateState; false when the stream ended early.
    bool readConnections(BitStream& stream);
    ControllerPtr self() const { return getSelfAs<ControllerBase>(); }
    // The physics proxy of any body in its world; empty when it has none.
    static std::shared_ptr<BodyPhysicsProxy> getBodyProxy(const RigidBody& body);
    // Shows the alert through the HUD hook for the usual time.
    static void showAlert(const std::string& text);
    // The common answer of kinds with a plain child capacity: 0 for a type they do not output,
    // else capacity minus children, with the alert when that is 0 and showAlert is set.
    std::int32_t freeChildSlots(std::uint32_t connectionType, bool showAlert, std::int32_t capacity,
                                const char* alertText) const;

    ControllerType m_controllerType = ControllerType_None;
    std::uint8_t m_hostType = ControllerHostType_None;
    std::uint16_t m_worldId = 0xFFFF;
    std::uint32_t m_hostId = 0;
    std::shared_ptr<ChildShape> m_hostChildShape;
    JointPtr m_hostJoint;
    std::uint32_t m_maxParentCount = 255;
    std::map<std::int32_t, std::string> m_audioEvents;
    ControllerList m_controllerList;
    JointList m_jointList;
    ControllerList m_parentList;
    std::uint32_t m_jointGroup = 0;
};

// The red, green and blue bytes of a packed colour word (byte 0 red) as six lowercase
// hexadecimal digits, red first.
std::string colorToHexString(std::uint32_t color);
