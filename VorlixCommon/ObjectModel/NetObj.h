#pragma once
// The replicated, saved object base. Its revision counter is the whole change-tracking scheme:
// the server raises it on every replicated change, the replication layer remembers per client
// the last revision it sent, and compareRevision turns the two into a create, update or remove.
#include <cstdint>
#include <iosfwd>
#include <memory>

#include "VorlixCommon/Framework/Aligned16.h"

class BitStream;
class NetObjManager;

// The network object manager exists only in the process that runs the server; its existence is
// the server test of the whole object model. It is set by the manager's constructor.
extern NetObjManager* g_vorlixNetObjManager;

namespace SharedCore {
inline bool isServer() { return g_vorlixNetObjManager != nullptr; }
}


// Selects the object manager's map and the replication layer's per-type queues.
enum class NetObjType : std::uint8_t {
    Body = 0,
    Shape = 1,
    Joint = 2,
    Interactable = 3,
    Container = 4,
    Harvestable = 5,
    Character = 6,
    Lift = 7,
    Tool = 8,
};
constexpr int kNetObjTypeCount = 9;

// The concrete class inside its NetObjType. A client builds the object of this class before it
// reads the creation data, so every value is part of the wire and save format.
enum class NetObjTypeId : std::uint8_t {
    None = 0,  // Lift, Container2, Harvestable, Tool
    StaticBody = 1,
    DynamicBody = 2,
    RotationalJoint = 3,
    SpringJoint = 4,
    ElectricMotor = 5,
    PetrolMotor = 6,
    SeatController = 7,
    SteeringController = 8,
    SequenceController = 9,
    ButtonController = 10,
    LeverController = 11,
    SensorController = 12,
    ThrusterController = 13,
    RadioController = 14,
    HornController = 15,
    ToneController = 16,
    Character = 17,
    // 18 is not used.
    GhostBody = 19,
    LogicController = 20,
    TimerController = 21,
    ParticlePreviewController = 22,
    SpringController = 23,
    LightController = 24,
    SpotLightController = 25,
    ChestController = 26,
    ScriptController = 27,
    PistonJoint = 28,
    PistonController = 29,
    SimpleController = 30,
    BlockChildShape = 31,
    PartChildShape = 32,
};

// The kind of one replication record.
enum class NetObjUpdateKind : std::uint8_t {
    None = 0,
    PreUpdate = 1,
    Create = 2,
    Destroy = 3,
    Update = 4,
};

// Replication-log texts; values outside the tables print "NULL".
std::ostream& operator<<(std::ostream& stream, NetObjType type);
std::ostream& operator<<(std::ostream& stream, NetObjUpdateKind kind);

class NetObj : public Aligned16Base {
public:
    virtual ~NetObj();

    NetObj(const NetObj&) = delete;
    NetObj& operator=(const NetObj&) = delete;

    virtual NetObjType getNetObjType() const = 0;
    virtual NetObjTypeId getTypeId() const = 0;

    // Server only: a client leaves the revision alone, and so does a destroyed object.
    virtual void markChanged();
    // Both sides: a client copy counts the updates it has read this way.
    virtual void bumpRevision();
    virtual NetObjUpdateKind compareRevision(std::int32_t peerRevision) const;
    // Marks the object for destruction (revision -1, final).
    virtual void destroy();
    virtual bool isPersistent() const;
    virtual std::int32_t getTickStatePriority() const;
    virtual std::int32_t getTickStatePriorityBonus(std::uint64_t observerUserId) const;

    // toDatabase / fromDatabase select the save form (true) or the network form (false).
    virtual void writeCreationData(BitStream& stream, bool toDatabase) const;
    virtual void readCreationData(BitStream& stream, bool fromDatabase);
    virtual void writeDestroyData(BitStream& stream, bool toDatabase) const;
    virtual void readDestroyData(BitStream& stream, bool fromDatabase);
    virtual void onPreUpdate();
    virtual void writeUpdateState(BitStream& stream, bool toDatabase, bool withCreate) const;
    virtual void readUpdateState(BitStream& stream, bool fromDatabase);
    virtual void writeTickState(BitStream& stream) const;
    virtual void readTickState(std::int32_t tick, BitStream& stream);
    virtual void onLoaded();

    bool wantsDestruction() const { return m_iRevision == -1; }
    std::int32_t getRevision() const { return m_iRevision; }
    std::int32_t getId() const { return m_iId; }

    // Assigned by the creator from the owning shared pointer right after construction.
    void setSelf(const std::shared_ptr<NetObj>& self) { m_wpSelf = self; }
    std::shared_ptr<NetObj> getSelf() const { return m_wpSelf.lock(); }
    template <typename T>
    std::shared_ptr<T> getSelfAs() const { return std::static_pointer_cast<T>(m_wpSelf.lock()); }

protected:
    explicit NetObj(std::int32_t id) : m_iId(id) {}

    std::weak_ptr<NetObj> m_wpSelf;
    std::int32_t m_iId = 0;
    // 0: never marked changed; n > 0: changes so far; -1: wants destruction.
    std::int32_t m_iRevision = 0;
};
