/*
 * Receives what clients ask of the game world and carries it out once the sender is found to be
 * allowed to. The entry points drop game requests while there is no object registry and otherwise
 * hand them to handlers, which use the shared checks for sender, reach and lift ownership before
 * they change anything. Joins, leaves and client data need no registry and go on to the join
 * handler when one is set. Between calls the object keeps client records, chat members with their
 * colours, and the users whose input came without a character. Imports and exports of creations
 * are begun by a request, carried on by update() and answered through sendClientUpdates().
 */
#include "VorlixCommon/Requests/ClientCommunication.h"

#include <cmath>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Creations/CreationImportExportManager.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Queue.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterMovement.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Lift/LiftRequests.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

ClientCommunication::ClientCommunication(RequestServices services)
    : m_services(std::move(services)), m_creations(std::make_unique<CreationImportExportManager>(*this))
{
    // Each colour is queued once; addChatMember takes one and removeChatMember puts it back. There
    // are eight, so a ninth member present at the same time finds the queue empty.
    for (const std::string& colour : playerColours()) m_colourQueue.push(colour);
}

// Defined here because deleting through the unique_ptr needs the complete type of
// CreationImportExportManager.
ClientCommunication::~ClientCommunication() = default;

// Makes the client's record on first use and drops it once the user is no longer known, so a late
// request cannot bring back the record of someone who left. The pointer leads into m_clients and
// must not be kept: onPlayerLeft, or a later call here for the unknown user, erases the entry.
RequestClient* ClientCommunication::findClient(std::uint64_t userId)
{
    const bool known = m_services.senderOf && m_services.senderOf(userId).known;
    if (!known) {
        m_clients.erase(userId);
        return nullptr;
    }
    RequestClient& client = m_clients[userId];
    client.userId = userId;
    return &client;
}

void ClientCommunication::update()
{
    if (m_services.registry != nullptr) m_creations->update();
}

// Unlike update(), this does not depend on the registry, so results already waiting can still be
// sent without one.
void ClientCommunication::sendClientUpdates(NetworkSendInterface& send) { m_creations->sendResults(send); }

void ClientCommunication::onPlayerJoined(std::uint64_t userId, const std::string& name, const std::string& characterJson)
{
    // The chat entry is made first, so the name and colour can already be looked up when the join
    // handler runs.
    addChatMember(userId, name);
    if (m_joins != nullptr) m_joins->onPlayerJoined(userId, name, characterJson);
}

void ClientCommunication::onPlayerLeft(std::uint64_t userId)
{
    // What is kept for the user goes before the join handler hears of the leave. Removing the chat
    // member also returns the colour for the next player.
    m_clients.erase(userId);
    m_toolEventBudgets.erase(userId);
    removeChatMember(userId);
    if (m_joins != nullptr) m_joins->onPlayerLeft(userId);
}

void ClientCommunication::onClientData(std::uint64_t userId, std::uint8_t id, BitStream& data)
{
    // Without a join handler the data is dropped unread.
    if (m_joins != nullptr) m_joins->onClientData(userId, id, data);
}

// Requests reach the handlers only while the session has its object registry.
#define VORLIX_REQUEST(name, Args, call)                       \
    void ClientCommunication::name Args                        \
    {                                                          \
        if (m_services.registry != nullptr) (void)(call);      \
    }
// Each of these lines becomes a member function that tests the registry first, which is why the
// handlers dereference m_services.registry without asking. The handler's result is discarded, so a
// caller of the entry point does not learn of a refusal.
VORLIX_REQUEST(onBuild, (std::uint64_t userId, const BuildRecord& record), handleBuildShape(record, userId))
VORLIX_REQUEST(onRemove, (std::uint64_t userId, const RemoveRecord& record), handleRemoveShape(record, userId))
VORLIX_REQUEST(onPaint, (std::uint64_t userId, const PaintRecord& record), handlePaintShape(record, userId))
VORLIX_REQUEST(onPaintJoint, (std::uint64_t userId, const JointPaintRecord& record), handlePaintJoint(record, userId))
VORLIX_REQUEST(onRemoveJoint, (std::uint64_t userId, std::uint32_t jointId), handleRemoveJoint(jointId, userId))
VORLIX_REQUEST(onPlaceLift, (std::uint64_t userId, const PlaceLiftRecord& record), handlePlaceLift(record, userId))
VORLIX_REQUEST(onClearLift, (std::uint64_t userId, std::uint32_t liftId), handleClearLift(liftId, userId))
VORLIX_REQUEST(onHit, (std::uint64_t userId, const HitRecord& record), handleHit(record, userId))
VORLIX_REQUEST(onConnect, (std::uint64_t userId, const ConnectRecord& record), handleConnect(record, userId))
VORLIX_REQUEST(onTransactions, (std::uint64_t userId, const std::vector<TransactionRecord>& batch),
               handleTransactions(batch, userId))
VORLIX_REQUEST(onInputState, (std::uint64_t userId, const InputStateMessage& input), setInputState(input, userId))
#undef VORLIX_REQUEST

void ClientCommunication::onWeld(std::uint64_t userId, std::uint8_t id, const WeldRequest& request)
{
    if (m_services.registry == nullptr) return;
    // The three messages share one request type: a merge uses only the two ids, both welds also
    // use the matrix, and the joint weld alone uses jointId. Any other id is ignored.
    if (id == ID_C_MERGE_BODIES) {
        (void)handleMergeBodies(request.idA, request.idB, userId);
        return;
    }
    if (id == ID_C_WELD_SHAPES)
        (void)handleWeldShapes(request.idA, request.idB, request.matrix, userId);
    else if (id == ID_C_WELD_JOINT)
        (void)handleWeldJoint(request.idA, request.idB, request.jointId, request.matrix, userId);
}

void ClientCommunication::onImportCreation(std::uint64_t userId, const ImportCreationRequest& request)
{
    if (m_services.registry != nullptr) (void)handleImportCreation(request.liftId, request.creation, userId);
}

void ClientCommunication::onExportCreation(std::uint64_t userId, std::uint32_t liftId)
{
    if (m_services.registry != nullptr) (void)handleExportCreation(liftId, userId);
}

void ClientCommunication::onHeldItem(std::uint64_t userId, const HeldItemRequest& request)
{
    if (m_services.registry != nullptr) (void)handleSetHeldItem(request, userId);
}

void ClientCommunication::onObjectAction(std::uint64_t userId, std::uint8_t id, std::uint32_t objectId, BitStream& state)
{
    if (m_services.registry == nullptr) return;
    // The message id decides what objectId names. The rest of the stream belongs to the chosen
    // handler; a controller message may hold further ids with their states, which
    // handleControllerActions reads.
    if (id == ID_C_CONTROLLER_ACTION)
        handleControllerActions(objectId, state, userId);
    else if (id == ID_C_LIFT_ACTION)
        (void)handleLiftAction(objectId, state, userId);
    else if (id == ID_C_TOOL_STATE)
        (void)handleToolState(objectId, state, userId);
}

// ---- Shared checks --------------------------------------------------------------------------------

bool ClientCommunication::acceptSender(std::uint64_t userId, const char* request, RequestSender& sender) const
{
    // The sender is filled in even when the answer is false. After true the character is certain
    // to be set, and the handlers dereference it without a test of their own.
    sender = m_services.senderOf ? m_services.senderOf(userId) : RequestSender{};
    if (!sender.known) {
        LOG_INFO_REMOTE(request, " from user ", userId, " refused: no client record");
        return false;
    }
    if (!sender.character) {
        LOG_INFO_REMOTE(request, " from user ", userId, " refused: the player has no character");
        return false;
    }
    return true;
}

bool ClientCommunication::withinReach(const RequestSender& sender, std::uint16_t worldId, const btVector3& point,
                                      const char* request) const
{
    // The caller must have a sender with a character, as acceptSender guarantees. The point is in
    // world units, not cells.
    const Character& character = *sender.character;
    if (character.getWorldId() != worldId) {
        LOG_INFO_REMOTE(request, " from user ", character.getOwnerId(), " refused: the target is in another world");
        return false;
    }
    // The finite test is needed because a NaN coordinate makes the distance NaN, and NaN > kReach
    // is false, so such a point would count as within reach. A distance of exactly kReach is
    // accepted.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !std::isfinite(point.z()) ||
        character.getPosition().distance(point) > requestlimits::kReach) {
        LOG_INFO_REMOTE(request, " from user ", character.getOwnerId(), " refused: the target is out of reach");
        return false;
    }
    return true;
}

bool ClientCommunication::mayChangeBody(const RigidBody& body, std::uint64_t userId, const char* request) const
{
    // Only standing on a lift ties a body to a player. A body anywhere else is open to every
    // sender, and so is one whose lift cannot be found. The cast below relies on this line having
    // let only static bodies through.
    if (!body.isStatic() || !body.isOnLift()) return true;
    const auto lift = m_services.registry->getLift(static_cast<const StaticBody&>(body).getLiftId());
    if (!lift || lift->getOwnerId() == userId) return true;
    LOG_INFO_REMOTE(request, " from user ", userId, " refused: body ", body.getId(), " stands on another player's lift");
    return false;
}

bool ClientCommunication::moveItems(const RequestSender& sender, const std::map<Uuid, std::int32_t>& items,
                                    bool add) const
{
    // Nothing to move counts as success, so callers need not ask for the mode themselves.
    if (!m_services.inventoryMode || items.empty()) return true;
    ContainerManager2* containers = m_services.containers;
    if (containers == nullptr) return false;
    const auto inventory = containers->getContainer(sender.inventoryId);
    // Beginning the transaction is the last thing that can fail before items are touched; a
    // missing inventory container is refused ahead of it.
    if (!inventory || !containers->beginTransaction()) return false;
    // The results of the single calls are not looked at: endTransaction answers for the whole map,
    // so several kinds of item succeed or fail together.
    for (const auto& [uuid, count] : items) {
        ItemData item;
        item.uuid = uuid;
        if (add)
            containers->addItem(inventory, item, count, true);
        else
            containers->removeItem(inventory, item, count, true);
    }
    if (!containers->endTransaction()) return false;
    // The items have moved by now, so a missing hotbar container is no failure.
    if (const auto hotbar = containers->getContainer(sender.hotbarId)) hotbar->markChanged();
    return true;
}

void ClientCommunication::playAudio(const std::string& name, const AudioParameters& parameters,
                                    const btVector3& position, bool broadcast) const
{
    // The session's own audio service comes first and the global hook is only the fallback; a
    // sound never goes to both.
    if (m_services.playAudio)
        m_services.playAudio(name, parameters, position, broadcast);
    else
        clientCommunicationPlayAudioHook(name, parameters, Vec3f{position.x(), position.y(), position.z()}, Vec3f{},
                                         broadcast);
}

PhysicsBase* ClientCommunication::physicsOf(std::uint16_t worldId) const
{
    // Null stands for a world without physics as well as for a session without the lookup;
    // isPlacementFree takes either as nothing to collide with.
    return m_services.physicsOf ? m_services.physicsOf(worldId) : nullptr;
}

std::uint32_t ClientCommunication::defaultColorOf(const Uuid& uuid) const
{
    const ShapeEntry* entry = m_services.shapes != nullptr ? m_services.shapes->findShapeEntry(uuid) : nullptr;
    // An unknown uuid gives the colour 0 rather than an error, so callers that need a valid shape
    // have to check it themselves.
    return entry != nullptr ? entry->m_color : 0;
}

// Brings a body back into order after something was taken from it. An empty body is destroyed; one
// that still has shapes is separated only when the caller passes split.
void ClientCommunication::tidyBody(const std::shared_ptr<RigidBody>& body, bool split)
{
    GOMBase& registry = *m_services.registry;
    std::shared_ptr<Lift> lift;
    // The lift is fetched at the start because it is still needed after the body may have been
    // destroyed.
    if (body->isStatic() && body->isOnLift())
        lift = registry.getLift(std::static_pointer_cast<StaticBody>(body)->getLiftId());
    if (body->getShapeCount() == 0) {
        // The body leaves the lift before it is destroyed, so the lift does not go on listing it.
        if (lift) lift->removeBody(std::static_pointer_cast<StaticBody>(body));
        body->destroy();
    } else if (split) {
        registry.separateBody(body);
    }
    // Runs whichever branch was taken, and after it, so the lift is checked against the bodies it
    // ends up with.
    if (lift) lift->validateBodies();
}

// ---- Small requests -------------------------------------------------------------------------------

bool ClientCommunication::handleMergeBodies(std::uint32_t bodyIdA, std::uint32_t bodyIdB, std::uint64_t senderUserId)
{
    RequestSender sender;
    if (!acceptSender(senderUserId, "Merge request", sender)) return false;
    GOMBase& registry = *m_services.registry;
    const auto target = registry.getBody(static_cast<std::int32_t>(bodyIdA));
    const auto source = registry.getBody(static_cast<std::int32_t>(bodyIdB));
    // Has to come before the casts below, which take both bodies to be static without testing it
    // again.
    if (!StaticBody::acceptClientMerge(target, source, sender.character->getPosition(), requestlimits::kReach))
        return false;
    // Only two bodies standing on one lift are welded, and never where a part of one lies inside
    // a part of the other.
    const auto targetStatic = std::static_pointer_cast<StaticBody>(target);
    const auto sourceStatic = std::static_pointer_cast<StaticBody>(source);
    if (!targetStatic->isOnLift() || !sourceStatic->isOnLift()) {
        LOG_WARNING_REMOTE("Merge request from user ", senderUserId, " refused: body ", bodyIdA, " or ", bodyIdB,
                           " stands on no lift");
        return false;
    }
    // Carries the source's cells into the target's grid so that both can be compared directly.
    // Every source shape is tested against every target shape: 200 against 300 makes up to 60000
    // tests.
    const Vec3i delta = targetStatic->gridOffsetOf(*sourceStatic);
    for (const auto& s : sourceStatic->getShapes()) {
        for (const auto& t : targetStatic->getShapes()) {
            // Only a result of 2, an overlap, refuses the merge. Contact at a face gives 1 and
            // passes, since that is how joined structures meet.
            if (cellBoxesTouch(s->getCellBox(), s->getPosition() + delta, t->getCellBox(), t->getPosition()) == 2) {
                LOG_WARNING_REMOTE("Merge request from user ", senderUserId, " refused: bodies ", bodyIdA, " and ",
                                   bodyIdB, " overlap");
                return false;
            }
        }
    }
    // Both bodies need the permission, because the merge changes the source as well as the target.
    if (!mayChangeBody(*target, senderUserId, "Merge request") || !mayChangeBody(*source, senderUserId, "Merge request"))
        return false;
    return std::static_pointer_cast<StaticBody>(target)->mergeBody(source);
}

bool ClientCommunication::ownsCharacter(std::uint64_t userId, std::int32_t characterId) const
{
    if (m_services.registry == nullptr) return false;
    const auto character = m_services.registry->getCharacter(characterId);
    // A character already marked for destruction belongs to nobody, even while the registry still
    // finds it.
    return character && !character->wantsDestruction() && character->getOwnerId() == userId;
}

bool ClientCommunication::setInputState(const InputStateMessage& input, std::uint64_t senderUserId)
{
    // Looks the sender up directly instead of through acceptSender, which would write a log line
    // for every input message that arrives without a character.
    const RequestSender sender = m_services.senderOf ? m_services.senderOf(senderUserId) : RequestSender{};
    if (!sender.character) {
        // insert reports true only when the user was not yet in the set, so a run of such messages
        // logs a single error.
        if (m_inputWithoutCharacter.insert(senderUserId).second)
            LOG_ERROR("Failed to set input state for user: ", senderUserId);
        return false;
    }
    // Forgetting the user here lets the error be logged again if the character is lost later.
    m_inputWithoutCharacter.erase(senderUserId);
    PackedMovementState packed;
    // The order is fixed: the flags first, then the three angles as unpackMovementState expects
    // them.
    packed.bytes = {input.movementFlags, input.angle1, input.angle2, input.angle3};
    sender.character->setMovementState(unpackMovementState(packed));
    return true;
}

// ---- Creations ------------------------------------------------------------------------------------

namespace {
// Only the sender's own lift is its to fill or to copy; a lift that is missing or another
// player's is refused.
bool isOwnLift(GOMBase& registry, std::uint32_t liftId, std::uint64_t userId, const char* request)
{
    const auto lift = registry.getLift(static_cast<std::int32_t>(liftId));
    if (!lift) {
        LOG_INFO_REMOTE(request, " from user ", userId, " refused: there is no lift ", liftId);
        return false;
    }
    if (lift->getOwnerId() != userId) {
        LOG_WARNING_REMOTE(request, " from user ", userId, " refused: lift ", liftId, " belongs to user ",
                           lift->getOwnerId());
        return false;
    }
    return true;
}
}  // namespace

bool ClientCommunication::handleImportCreation(std::uint32_t liftId, const CompressedText& creation,
                                               std::uint64_t senderUserId)
{
    // A client record is enough here. Reach and character play no part, because owning the lift is
    // what gives the right to import.
    RequestClient* client = findClient(senderUserId);
    if (client == nullptr) return false;
    if (!isOwnLift(*m_services.registry, liftId, senderUserId, "Import request")) {
        // The refusal is also handed to the manager and not only logged. A sender without a client
        // record has already left above and gets none.
        m_creations->refuseImport(senderUserId);
        return false;
    }
    // Only begins the import: a true result means that the request was taken, not that the
    // creation stands on the lift.
    return m_creations->requestImport(*client, liftId, creation);
}

bool ClientCommunication::handleExportCreation(std::uint32_t liftId, std::uint64_t senderUserId)
{
    RequestClient* client = findClient(senderUserId);
    if (client == nullptr) return false;
    // The same ownership rule as for an import, so nobody can copy a creation from another
    // player's lift.
    if (!isOwnLift(*m_services.registry, liftId, senderUserId, "Export request")) {
        m_creations->refuseExport(senderUserId);
        return false;
    }
    return m_creations->requestExport(*client, liftId);
}

// ---- Interactables --------------------------------------------------------------------------------

namespace {
// Where a wired part sits, and its body (empty for a part without one).
btVector3 controllerPlace(const ControllerBase& controller, std::shared_ptr<RigidBody>& body)
{
    // The body is a second result, overwritten on each call: it is null when the controller has no
    // host shape or the host's parent is no RigidBody. The position then comes from the
    // controller's own matrix instead of the host shape's place in its body.
    const auto host = controller.getHostChildShape();
    body = host ? std::dynamic_pointer_cast<RigidBody>(host->getParentBody()) : nullptr;
    return body ? body->getWorldTransform() * host->getLocalTransform().getOrigin() : controller.getWorldMatrix().getOrigin();
}
}  // namespace

// The result also tells handleControllerActions whether the stream can be read further. On false
// this controller's state has not been consumed, so the start of the next id is unknown.
bool ClientCommunication::handleControllerAction(std::uint32_t controllerId, BitStream& in, std::uint64_t senderUserId)
{
    const auto controller = m_services.registry->getController(static_cast<std::int32_t>(controllerId));
    if (!controller || controller->wantsDestruction()) {
        LOG_INFO_REMOTE("Controller action from user ", senderUserId, ": controller ", controllerId, " not found");
        return false;
    }
    RequestSender sender;
    if (!acceptSender(senderUserId, "Controller action", sender)) return false;
    if (!controller->isInteractable()) {
        LOG_INFO_REMOTE("Controller action from user ", senderUserId, " refused: controller ", controllerId,
                        " takes no use now");
        return false;
    }
    std::shared_ptr<RigidBody> body;
    const btVector3 where = controllerPlace(*controller, body);
    // Permission and reach are tested before the controller reads anything, so a refused request
    // leaves its state untouched.
    if (!reachesWiredObject(sender, body, where, senderUserId, "Controller action")) return false;
    // Each kind checks who may act on it (a seat its own occupant, for instance) and keeps its
    // fields within their ranges.
    controller->readClientStateFrom(senderUserId, in);
    return true;
}

void ClientCommunication::handleControllerActions(std::uint32_t firstControllerId, BitStream& in,
                                                  std::uint64_t senderUserId)
{
    // A message is a chain of id, state, id, state, with the first id already read by the caller.
    // The first refusal ends the chain, but the controllers handled before it keep their new
    // state.
    std::uint32_t id = firstControllerId;
    while (handleControllerAction(id, in, senderUserId)) {
        // A message ends in fewer than a whole id of padding bits.
        if (in.getNumberOfUnreadBits() < 32 || !in.read(id)) return;
    }
}

bool ClientCommunication::reachesWiredObject(const RequestSender& sender, const std::shared_ptr<RigidBody>& body,
                                             const btVector3& where, std::uint64_t senderUserId,
                                             const char* request) const
{
    // A part without a body is taken to be in the sender's own world, so only the distance is
    // tested, and no lift can forbid the change.
    if (!withinReach(sender, body ? body->getWorldId() : sender.character->getWorldId(), where, request))
        return false;
    return !body || mayChangeBody(*body, senderUserId, request);
}

bool ClientCommunication::handleConnect(const ConnectRecord& record, std::uint64_t senderUserId)
{
    RequestSender sender;
    if (!acceptSender(senderUserId, "Connect request", sender)) return false;
    GOMBase& registry = *m_services.registry;
    const auto refuse = [&](const char* why) {
        LOG_INFO_REMOTE("Connect request from user ", senderUserId, " refused (flags ", int(record.flags), ", ",
                        record.controllerId, " -> ", record.targetId, "): ", why);
        return false;
    };
    const auto source = registry.getController(static_cast<std::int32_t>(record.controllerId));
    if (!source || source->wantsDestruction()) return refuse("no such controller");
    std::shared_ptr<RigidBody> sourceBody;
    const btVector3 sourcePlace = controllerPlace(*source, sourceBody);
    if (!reachesWiredObject(sender, sourceBody, sourcePlace, senderUserId)) return false;

    // The low bits choose the target, 0x01 a controller and 0x02 a joint, and the high bits the
    // operation. 0x11 connects a controller and 0x22 disconnects a joint. With both target bits
    // set the controller branch wins, because it is tested first and always returns.
    const bool connect = (record.flags & 0x10) != 0;
    const bool disconnect = (record.flags & 0x20) != 0;
    if (record.flags & 0x01) {
        const auto target = registry.getController(static_cast<std::int32_t>(record.targetId));
        if (!target || target->wantsDestruction()) return refuse("no such target controller");
        if (target == source) return refuse("a controller cannot drive itself");
        if ((record.flags & 0xC0) != 0) return refuse("no kind has that operation");
        // Both ends are the sender's to change: the same world, within reach.
        std::shared_ptr<RigidBody> targetBody;
        const btVector3 targetPlace = controllerPlace(*target, targetBody);
        if (!reachesWiredObject(sender, targetBody, targetPlace, senderUserId)) return false;
        // The existing link decides which operation applies. With both bits set, as in 0x31, a
        // linked pair is disconnected and an unlinked one connected. Connecting what is already
        // linked, or disconnecting what is not, changes nothing and gives false.
        if (disconnect && source->findController(target)) return source->disconnectController(target);
        if (connect && !source->findController(target)) {
            // Types, the child's free slots and the link count are the server's to check.
            if (!source->canConnectController(target, false)) return refuse("the types or the room do not allow it");
            return source->connectController(target);
        }
        return false;
    }
    if (record.flags & 0x02) {
        const auto joint = registry.getJoint(static_cast<std::int32_t>(record.targetId));
        if (!joint) return refuse("no such joint");
        if (record.flags & 0x80) return refuse("no kind has that operation");
        const auto jointBody = joint->getBodyA();
        if (!jointBody) return refuse("the joint has no body");
        // A joint is judged by its A end, turned from the frame of the body that carries it into a
        // world position.
        const btVector3 jointPlace = jointBody->getWorldTransform() * joint->getLocalFrameA().getOrigin();
        if (!reachesWiredObject(sender, jointBody, jointPlace, senderUserId)) return false;
        // Returns before the connect and disconnect bits are looked at, so a record with 0x40
        // never changes the link itself.
        if (record.flags & 0x40) {
            // Only the controller driving the bearing turns it the other way.
            if (!source->findJoint(joint)) return refuse("the controller does not drive the joint");
            if (!source->onJointReverseRequest(joint)) return refuse("the controller cannot reverse joints");
            return true;
        }
        if (disconnect && source->findJoint(joint)) return source->disconnectJoint(joint);
        if (connect && !source->findJoint(joint)) {
            // One driver per joint: another controller's joint stays its own.
            if (joint->getController()) return refuse("the joint already has a driver");
            if (!source->canConnectJoint(joint, false)) return refuse("the types or the room do not allow it");
            return source->connectJoint(joint);
        }
    }
    // Reached when neither target bit is set, or when the joint's link is already as asked.
    return false;
}

bool ClientCommunication::handleTransactions(const std::vector<TransactionRecord>& batch, std::uint64_t senderUserId)
{
    ContainerManager2* containers = m_services.containers;
    // No character is demanded here. A sender without one can still use the inventory and the
    // hotbar, while mayUseChestContainer refuses everything else.
    const RequestSender sender = m_services.senderOf ? m_services.senderOf(senderUserId) : RequestSender{};
    if (containers == nullptr || !sender.known) return false;
    Queue<TransactionParameter, int> parameters;
    // The records are queued in the order they arrived, because a later move may depend on an
    // earlier one.
    for (const TransactionRecord& record : batch) parameters.push(TransactionParameter::fromRecord(record));
    ContainerAccess access;
    // Items out of nothing only where the host's own mode allows it, whatever the client built.
    access.grantsItems = !m_services.inventoryMode;
    // The sender's own two containers are allowed without a reach test; any other id has to be a
    // chest within reach. The lambda refers to the local sender, so access must not outlive this
    // call.
    access.mayUse = [this, &sender, senderUserId](std::int32_t id) {
        if (id == sender.inventoryId || id == sender.hotbarId) return true;
        return mayUseChestContainer(sender, senderUserId, id);
    };
    return containers->processClientTransaction(parameters, access);
}

bool ClientCommunication::mayUseChestContainer(const RequestSender& sender, std::uint64_t senderUserId,
                                               std::int32_t containerId) const
{
    // Ids of 0 and below are refused before the controllers are walked, and without a log line.
    if (m_services.registry == nullptr || !sender.character || containerId <= 0) return false;
    const auto& controllers = m_services.registry->getControllerMap();
    // A container id does not lead to its chest, so the controllers are searched one by one. Only
    // chests count; a container held by another kind of controller is treated as not found.
    for (std::uint32_t i = 0; i < controllers.count(); ++i) {
        const std::shared_ptr<ControllerBase>& controller = controllers.valueAt(i);
        if (!controller || controller->wantsDestruction() || controller->getControllerType() != ControllerType_Chest)
            continue;
        const std::shared_ptr<Container2> container = controller->getContainer();
        if (!container || container->getId() != containerId) continue;
        const std::shared_ptr<RigidBody> body = controller->getHostBody();
        // A chest without a host body has no world to compare with the sender's, so it is refused.
        if (!body) return false;
        const Vec3f at = controller->getWorldPosition();
        return withinReach(sender, body->getWorldId(), btVector3(at.x, at.y, at.z), "Container transaction");
    }
    // Only an id that no chest holds gets here; a chest out of reach has already been logged by
    // withinReach.
    LOG_INFO_REMOTE("Container transaction from user ", senderUserId, " refused: container ", containerId,
                    " is nobody's to use");
    return false;
}

// ---- Lifts ----------------------------------------------------------------------------------------

std::shared_ptr<Lift> ClientCommunication::handlePlaceLift(const PlaceLiftRecord& record, std::uint64_t ownerUserId)
{
    RequestSender sender;
    if (!acceptSender(ownerUserId, "Place lift request", sender)) return nullptr;
    GOMBase& registry = *m_services.registry;
    // The position is in cells, while withinReach wants world units, hence the factor: cell 40
    // lies at 10.0. createLift below receives the cells unscaled.
    const btVector3 position(float(record.position.x), float(record.position.y), float(record.position.z));
    if (!withinReach(sender, sender.character->getWorldId(), position * 0.25f, "Place lift request")) return nullptr;
    // The carried creation is checked before anything changes: it must be a whole dynamic
    // creation in the sender's world, within its reach, and every body one the sender may change.
    RigidBody::BodySet creation;
    // An id of 0 or below asks for an empty lift; the creation set then stays empty and
    // placeBodies is skipped.
    if (record.bodyId > 0) {
        const auto body = registry.getBody(record.bodyId);
        if (!body || body->wantsDestruction()) {
            LOG_INFO_REMOTE("Place lift request from user ", ownerUserId, " refused: body ", record.bodyId, " is gone");
            return nullptr;
        }
        body->getCreationBodies(creation);
        for (const auto& member : creation) {
            // One static member refuses the whole creation, so it is never torn apart. A ghost is
            // let through even when it is not dynamic.
            if (!member->isDynamic() && !member->isGhost()) {
                LOG_INFO_REMOTE("Place lift request from user ", ownerUserId, " refused: body ", member->getId(),
                                " is not free to carry");
                return nullptr;
            }
            if (!mayChangeBody(*member, ownerUserId, "Place lift request")) return nullptr;
        }
        if (!withinReach(sender, body->getWorldId(), body->getWorldTransform().getOrigin(), "Place lift request"))
            return nullptr;
    }
    // A player has one lift at a time. The old one goes only after all the checks above, so a
    // refused request leaves it standing. Its bodies are released, not destroyed as in
    // handleClearLift.
    if (const auto old = registry.getLiftByOwner(ownerUserId)) {
        old->releaseAllBodies();
        // Releasing the bodies may already have marked the lift for destruction, and destroy is
        // not called a second time.
        if (!old->wantsDestruction()) old->destroy();
    }
    auto lift = registry.createLift(ownerUserId, position, static_cast<std::int32_t>(record.level));
    if (!lift) return nullptr;
    if (!creation.empty()) {
        // lround goes to the nearest cell, with halves away from zero: 2.5 becomes 3 and -2.5
        // becomes -3. A plain cast would cut 2.9 down to 2 and shift the creation by a cell.
        const Vec3i anchor(static_cast<std::int32_t>(std::lround(record.offset.x)),
                           static_cast<std::int32_t>(std::lround(record.offset.y)),
                           static_cast<std::int32_t>(std::lround(record.offset.z)));
        lift->placeBodies(creation, static_cast<std::int32_t>(record.rotation), anchor);
    }
    // Runs for an empty lift too, and after placeBodies, so the lift is checked with its creation
    // in place.
    lift->validateBodies();
    return lift;
}

bool ClientCommunication::handleClearLift(std::uint32_t liftId, std::uint64_t senderUserId)
{
    // Ownership alone decides here. There is no reach or character test, so players can clear
    // their lift from anywhere.
    const auto lift = m_services.registry->getLift(static_cast<std::int32_t>(liftId));
    if (!lift) return false;
    if (lift->getOwnerId() != senderUserId) {
        LOG_INFO_REMOTE("Clear lift request from user ", senderUserId, " refused: lift ", liftId, " belongs to user ",
                lift->getOwnerId());
        return false;
    }
    lift->destroyAllBodies();
    return true;
}

bool ClientCommunication::handleLiftAction(std::uint32_t liftId, BitStream& in, std::uint64_t senderUserId)
{
    // The leading :: picks the free function; without it the name would find this member, whose
    // parameters do not match.
    return ::handleLiftAction(*m_services.registry, senderUserId, liftId, in);
}

// Splits each coordinate into a multiple of 16, which is returned, and a remainder, which replaces
// the argument. Their sum is the old coordinate, so callers that still need it must take it
// beforehand.
Vec3i ClientCommunication::splitGridPosition(Vec3i& position)
{
    Vec3i origin;
    for (int i = 0; i < 3; ++i) {
        // The remainder keeps the sign of the coordinate, because % rounds the quotient towards
        // zero: 35 gives 32 and 3, -5 gives 0 and -5, -20 gives -16 and -4. Remainders therefore
        // run from -15 to 15, not from 0 to 15.
        const std::int32_t remainder = position[i] % 16;
        origin[i] = position[i] - remainder;
        position[i] = remainder;
    }
    return origin;
}
