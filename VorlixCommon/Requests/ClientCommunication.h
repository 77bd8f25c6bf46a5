#pragma once
// The server's answers to what clients ask of the world: building, removing and painting shapes
// and joints, placing, clearing and moving lifts, using and wiring interactable parts, container
// transactions, merging and welding, and sledgehammer hits. Every request is checked against its
// sender before anything changes: the sender must be a joined client with a character, objects
// it names must lie within reach of that character, lifts must be its own, and records must hold
// values a world can take. A refusal changes nothing and is logged; nothing is answered unless
// stated (an unknown shape gets message 136 through the exception the dispatch catches).
//
// Main thread, inside the server's packet dispatch, while the simulation is not running.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Queue.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "VorlixCommon/Network/RequestRecords.h"
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"

class Character;
class ChildShape;
class ContainerManager2;
class CreationImportExportManager;
class NetworkSendInterface;
class GOMBase;
class Joint;
class Lift;
class PhysicsBase;
class RigidBody;
class ShapeManager;
struct BlockDestructionRequest;
struct ShapeDestructionRequest;

// What the handlers need to know of one sender beyond the object registry.
struct RequestSender {
    bool known = false;  // has a client record
    std::shared_ptr<Character> character;
    std::int32_t playerId = 0;
    std::int32_t inventoryId = -1;
    std::int32_t hotbarId = -1;
};


// The session around the handlers. Every hook may be empty.
struct RequestServices {
    GOMBase* registry = nullptr;
    ShapeManager* shapes = nullptr;
    ContainerManager2* containers = nullptr;
    std::function<PhysicsBase*(std::uint16_t worldId)> physicsOf;
    std::function<RequestSender(std::uint64_t userId)> senderOf;
    // Game mode 14: building takes items and removing gives them back.
    bool inventoryMode = false;
    // Audio event (name, parameters, position, broadcast to every client); when empty the sound
    // goes to the process-wide request audio hook the audio side installs.
    std::function<void(const std::string&, const AudioParameters&, const btVector3&, bool)> playAudio;
    // Visual effect for every client (name, position).
    std::function<void(const std::string&, const btVector3&)> sendEffect;
    std::function<void(const BlockDestructionRequest&)> queueBlockDestruction;
    std::function<void(const ShapeDestructionRequest&)> queueShapeDestruction;
};

// What the server keeps of a connected client beyond the object registry.
struct RequestClient {
    std::uint64_t userId = 0;
    // Set while an import this client asked for is under way.
    bool importRunning = false;
    // Set while an export this client asked for is under way.
    bool exportRunning = false;
};

namespace requestlimits {
// How far from its character a player may build, remove, paint, wire, hit or merge, in world
// units (a little more than the build tool's aim distance, so lag does not refuse honest work).
inline constexpr float kReach = 10.0f;
// The push of a sledgehammer hit; the client's own strength is ignored.
inline constexpr float kHammerImpulse = 1000.0f;
// A hit point may lie this far outside the hit shape's cells (world units).
inline constexpr float kHitTolerance = 0.125f;
}  // namespace requestlimits

class ClientCommunication : public ServerRequestHandler {
public:
    explicit ClientCommunication(RequestServices services);
    ~ClientCommunication() override;

    // Joins, leaves and client data go to the session's own handler; every other request is
    // answered here.
    void setJoinHandler(ServerRequestHandler* joins) { m_joins = joins; }
    RequestServices& services() { return m_services; }
    // The record of a client the session knows, made on first use; empty for anybody else.
    RequestClient* findClient(std::uint64_t userId);
    CreationImportExportManager& creations() { return *m_creations; }
    // Once per frame: carries out the creation requests taken since the last frame.
    void update();
    // Once per frame with the server's send interface: the answers to creation requests.
    void sendClientUpdates(NetworkSendInterface& send);

    // ---- ServerRequestHandler -------------------------------------------------------------------
    // A joining client takes the oldest free player colour; a leaving one gives it back.
    void onPlayerJoined(std::uint64_t userId, const std::string& name, const std::string& characterJson) override;
    void onPlayerLeft(std::uint64_t userId) override;
    void onChat(std::uint64_t userId, const ChatLine& line) override;
    void onClientData(std::uint64_t userId, std::uint8_t id, BitStream& data) override;
    void onBuild(std::uint64_t userId, const BuildRecord& record) override;
    void onRemove(std::uint64_t userId, const RemoveRecord& record) override;
    void onPaint(std::uint64_t userId, const PaintRecord& record) override;
    void onPaintJoint(std::uint64_t userId, const JointPaintRecord& record) override;
    void onRemoveJoint(std::uint64_t userId, std::uint32_t jointId) override;
    void onPlaceLift(std::uint64_t userId, const PlaceLiftRecord& record) override;
    void onClearLift(std::uint64_t userId, std::uint32_t liftId) override;
    void onHit(std::uint64_t userId, const HitRecord& record) override;
    void onConnect(std::uint64_t userId, const ConnectRecord& record) override;
    void onWeld(std::uint64_t userId, std::uint8_t id, const WeldRequest& request) override;
    void onHeldItem(std::uint64_t userId, const HeldItemRequest& request) override;
    void onImportCreation(std::uint64_t userId, const ImportCreationRequest& request) override;
    void onExportCreation(std::uint64_t userId, std::uint32_t liftId) override;
    void onTransactions(std::uint64_t userId, const std::vector<TransactionRecord>& batch) override;
    void onInputState(std::uint64_t userId, const InputStateMessage& input) override;
    bool ownsCharacter(std::uint64_t userId, std::int32_t characterId) const override;
    void onObjectAction(std::uint64_t userId, std::uint8_t id, std::uint32_t objectId, BitStream& state) override;

    // ---- Build (146) ----------------------------------------------------------------------------
    // True when a block or part was placed. Throws InvalidShapeException for an unknown uuid.
    bool handleBuildShape(const BuildRecord& record, std::uint64_t senderUserId);
    bool placeJointPart(const BuildRecord& record);
    std::shared_ptr<Joint> createJointForShape(const Uuid& uuid);
    // The free joints the new shape meets face to face; when there are any, the shape becomes a
    // new body carried by them (static on the target's lift, else dynamic).
    std::set<std::shared_ptr<Joint>> attachToTouchingJoints(const std::shared_ptr<RigidBody>& targetBody,
                                                            const std::shared_ptr<ChildShape>& childShape);
    bool placeOnTarget(const BuildRecord& record, const std::shared_ptr<ChildShape>& childShape, std::uint16_t worldId);
    // Whether the shape may go where it is; one that moves, on a moving body or carried by joints,
    // must also keep clear of the ground.
    bool isPlacementFree(std::int32_t bodyId, const std::shared_ptr<ChildShape>& childShape, std::uint16_t worldId,
                         bool movesOnJoints);
    void mergeTouchingStaticBodies(const std::shared_ptr<RigidBody>& body, const std::shared_ptr<ChildShape>& childShape);

    // ---- Removal (147, 150) ---------------------------------------------------------------------
    bool handleRemoveShape(const RemoveRecord& record, std::uint64_t senderUserId);
    bool handleRemoveJoint(std::uint32_t jointId, std::uint64_t senderUserId);
    bool removeLift(std::uint32_t liftId, std::uint64_t senderUserId);

    // ---- Paint (148, 149) -----------------------------------------------------------------------
    bool handlePaintShape(const PaintRecord& record, std::uint64_t senderUserId);
    bool handlePaintJoint(const JointPaintRecord& record, std::uint64_t senderUserId);
    void paintBlockRegion(const Vec3i& regionMin, const Vec3i& regionMax, std::uint32_t color,
                          const std::shared_ptr<RigidBody>& body);

    // ---- Lifts (151, 152, 171) ------------------------------------------------------------------
    std::shared_ptr<Lift> handlePlaceLift(const PlaceLiftRecord& record, std::uint64_t ownerUserId);
    bool handleClearLift(std::uint32_t liftId, std::uint64_t senderUserId);
    bool handleLiftAction(std::uint32_t liftId, BitStream& in, std::uint64_t senderUserId);

    // ---- Interactables (169, 154, 163) ----------------------------------------------------------
    // One client state: the part must exist and the sender must be a player who may use it (a
    // character in its world and within reach, the part open to use, not on another player's
    // lift). False when refused; the state is then left unread.
    bool handleControllerAction(std::uint32_t controllerId, BitStream& in, std::uint64_t senderUserId);
    // The first entry's id is already read; the further entries follow as id and state. A state
    // carries no length, so the reading ends at the first entry that is refused.
    void handleControllerActions(std::uint32_t firstControllerId, BitStream& in, std::uint64_t senderUserId);
    bool handleConnect(const ConnectRecord& record, std::uint64_t senderUserId);
    // One end of a request on a wired part: in the sender's world, within reach, not on another's
    // lift.
    bool reachesWiredObject(const RequestSender& sender, const std::shared_ptr<RigidBody>& body,
                            const btVector3& where, std::uint64_t senderUserId,
                            const char* request = "Connect request") const;
    bool handleTransactions(const std::vector<TransactionRecord>& batch, std::uint64_t senderUserId);
    // The container is a chest's within the sender's reach.
    bool mayUseChestContainer(const RequestSender& sender, std::uint64_t senderUserId, std::int32_t containerId) const;

    // ---- Small requests (157, 167) --------------------------------------------------------------
    bool handleMergeBodies(std::uint32_t bodyIdA, std::uint32_t bodyIdB, std::uint64_t senderUserId);
    bool setInputState(const InputStateMessage& input, std::uint64_t senderUserId);

    // ---- Creations (155, 156): only on the sender's own lift -----------------------------------
    bool handleImportCreation(std::uint32_t liftId, const CompressedText& creation, std::uint64_t senderUserId);
    bool handleExportCreation(std::uint32_t liftId, std::uint64_t senderUserId);

    // ---- Welds and held items (158, 159, 160) ---------------------------------------------------
    // Creation A (of shape A) is carried by the matrix into the grid of shape B's body.
    bool handleWeldShapes(std::uint32_t shapeIdA, std::uint32_t shapeIdB, const float (&matrix)[16],
                          std::uint64_t senderUserId);
    bool handleWeldJoint(std::uint32_t shapeIdA, std::uint32_t shapeIdB, std::uint32_t jointId,
                         const float (&matrix)[16], std::uint64_t senderUserId);
    bool handleSetHeldItem(const HeldItemRequest& request, std::uint64_t senderUserId);
    // The item may go into the sender's hand: nothing, one of its own tools, or an item its
    // hotbar or inventory holds. Logged when refused.
    bool mayHoldItem(const Uuid& item, std::int32_t instanceId, std::uint64_t senderUserId) const;

    // ---- Tools (172, tool state events in 175) --------------------------------------------------
    // The values of one of the sender's own tools (the stream stands after the tool id).
    bool handleToolState(std::uint32_t toolId, BitStream& state, std::uint64_t senderUserId);
    // A client's tool state event goes on only for a tool of its own, whole, and within the
    // sender's budget of events; refusals are logged on the network channel.
    bool acceptToolStateRecord(std::uint64_t userId, const BitStream& record) override;
    // Tool state events one client may send: a burst, then so many a second.
    static constexpr double kToolEventBurst = 40.0;
    static constexpr double kToolEventsPerSecond = 20.0;
    // Monotonic seconds for the event budget; tests set their own.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }
    // The weld matrix in row order (rows: images of the x, y and z axes, then the offset in
    // cells) as a grid transform; false for anything but a proper quarter-turn rotation with an
    // integral offset in range.
    static bool gridTransformFromMatrix(const float (&matrix)[16], IntTransform& transform);

    // ---- Hits (153) -----------------------------------------------------------------------------
    // The record gives the target, the point and the swing's direction; how hard and how heavy
    // the hit is comes from the server's own objects, and each sender swings at most so often.
    bool handleHit(const HitRecord& record, std::uint64_t senderUserId);
    // Hits one client may send: a short burst (a queued combo), then so many a second.
    static constexpr double kHitBurst = 3.0;
    static constexpr double kHitsPerSecond = 4.0;

    // ---- Chat (134, 135) and player colours ------------------------------------------------------
    // Chat colours in the order they are handed out.
    static const std::vector<std::string>& playerColours();
    // The colour of a client past the eighth, and of anybody unknown.
    static constexpr const char* kNoColour = "#ffffff";
    // Where chat answers go; the server's, once it has started. Chat arriving without one is
    // dropped.
    void setSendInterface(NetworkSendInterface* send) { m_pChatSend = send; }
    // 135 to every connected client, in ascending user id order.
    void sendChatToAll(NetworkSendInterface& send, const ChatLine& line);
    // 135 to one connected client; nothing for anybody else.
    void sendChatToClient(NetworkSendInterface& send, const ChatLine& line, std::uint64_t userId);
    std::string getClientColour(std::uint64_t userId) const;
    // The name the server gave the player at its join; "<Unknown>" for anybody else.
    std::string getPlayerName(std::uint64_t userId) const;

    // ---- Shared -------------------------------------------------------------------------------
    // The 16-cell aligned origin of a grid position; the remainder (sign of the value) stays in it.
    static Vec3i splitGridPosition(Vec3i& position);

private:
    // Colours taken at the join and given back at the leave.
    void addChatMember(std::uint64_t userId, const std::string& name);
    void removeChatMember(std::uint64_t userId);
    // The sender's record with a character, or a logged refusal (what names the request).
    bool acceptSender(std::uint64_t userId, const char* request, RequestSender& sender) const;
    // Whether the world point lies within reach of the sender's character; a refusal is logged.
    bool withinReach(const RequestSender& sender, std::uint16_t worldId, const btVector3& point, const char* request) const;
    // A body the sender may change: not on another player's lift. Logged when refused.
    bool mayChangeBody(const RigidBody& body, std::uint64_t userId, const char* request) const;
    // Items in or out of the sender's inventory as one transaction, all or nothing; true outside
    // inventory mode. Removals give their items back before anything is removed, so a full
    // inventory refuses the removal instead of losing the items.
    std::set<std::shared_ptr<Joint>> touchingFreeJoints(const std::shared_ptr<RigidBody>& targetBody,
                                                        const std::shared_ptr<ChildShape>& childShape);
    void createController(const Uuid& uuid, const std::shared_ptr<ChildShape>& childShape);
    bool weld(std::uint32_t shapeIdA, std::uint32_t shapeIdB, const std::uint32_t* jointId, const float (&matrix)[16],
              std::uint64_t senderUserId);
    bool moveItems(const RequestSender& sender, const std::map<Uuid, std::int32_t>& items, bool add) const;
    void playAudio(const std::string& name, const AudioParameters& parameters, const btVector3& position,
                   bool broadcast) const;
    void tidyBody(const std::shared_ptr<RigidBody>& body, bool split);
    PhysicsBase* physicsOf(std::uint16_t worldId) const;
    std::uint32_t defaultColorOf(const Uuid& uuid) const;

    // A connected client as chat sees it.
    struct ChatMember {
        std::string colour = kNoColour;
        std::string name;
    };

    RequestServices m_services;
    // Connected clients by user id; the order chat is sent in.
    std::map<std::uint64_t, ChatMember> m_chatMembers;
    // Free colours: returned ones go to the back, behind those never handed out.
    Queue<std::string> m_colourQueue{1, 1};
    NetworkSendInterface* m_pChatSend = nullptr;
    // Users whose input states found no character: logged once until one is set again, since a
    // client sends its input state every tick.
    std::set<std::uint64_t> m_inputWithoutCharacter;
    ServerRequestHandler* m_joins = nullptr;
    std::map<std::uint64_t, RequestClient> m_clients;
    struct ToolEventBudget {
        double tokens = kToolEventBurst;
        double lastTime = 0.0;
    };
    std::map<std::uint64_t, ToolEventBudget> m_toolEventBudgets;
    struct HitBudget {
        double tokens = kHitBurst;
        double lastTime = 0.0;
    };
    std::map<std::uint64_t, HitBudget> m_hitBudgets;
    double now() const;
    std::function<double()> m_clock;
    std::unique_ptr<CreationImportExportManager> m_creations;
};
