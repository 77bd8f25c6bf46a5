/*
 * Admits users through a fixed handshake, then turns their messages into calls on the request
 * handler and sends replication, chat and broadcasts back. Each user has one entry in m_clients
 * whose state decides what handlePacket accepts: a join request creates it, matching checksums and
 * then character data advance it to Joined, and onPlayerLeft or a checksum refusal erases it. The
 * host's own client skips the checksum step and gets no replication, since it ignores those
 * messages. Code that erases an entry must not use references to it afterwards.
 */
#include "VorlixCommon/Network/NetworkServer.h"

#include "VorlixCommon/Network/NetObjManager.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/ChatText.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetworkIds.h"

namespace {

// Starts a message with its id, because the dispatchers on both sides take the first byte as the
// id.
BitStream messageOf(std::uint8_t id)
{
    BitStream message;
    message.write(id);
    return message;
}

}  // namespace

const std::set<std::uint8_t>& NetworkServer::clientBroadcastReceivers()
{
    // Tool animations are the only records clients produce; units, audio, game objects and
    // effects are the server's to announce.
    static const std::set<std::uint8_t> receivers = {0};
    return receivers;
}

// Strips the characters that chat lines use for their own markup: "#rrggbb" colours, "#{...}" tags
// and bracketed sender names such as "<WARNING>", which the client treats as a command.
// "<WARNING>" becomes "WARNING" and "#{X}" becomes "X". A name made only of such characters comes
// out empty.
std::string sanitizePlayerName(const std::string& name)
{
    std::string clean;
    for (char c : name) {
        // Compared as unsigned, since where char is signed the bytes of multi-byte UTF-8
        // characters would be negative and fall below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '#' || c == '<' || c == '>' || c == '{' || c == '}')
            continue;
        clean.push_back(c);
    }
    // The limit comes last, so stripped characters do not count towards it. It is 127 - 7 = 120
    // bytes.
    return chattext::cutAtCharacter(chattext::toValidUtf8(clean), kMaxPlayerNameBytes);
}

NetworkServer::~NetworkServer() = default;

void NetworkServer::stop()
{
    m_clients.clear();
    m_shutdownTold.clear();
    m_bStarted = false;
}

std::string NetworkServer::displayNameFor(std::uint64_t, const std::string& requestedName) const
{
    return sanitizePlayerName(requestedName);
}

const NetworkServer::ClientInstance* NetworkServer::findClient(std::uint64_t userId) const
{
    auto it = m_clients.find(userId);
    return it == m_clients.end() ? nullptr : &it->second;
}

bool NetworkServer::sendTo(std::uint64_t userId, const BitStream& message, std::uint8_t channel)
{
    if (!m_sendInterface)
        return false;
    return m_sendInterface->send(&userId, message.getData(), std::uint32_t(message.getNumberOfBytesUsed()), channel);
}

// Reaches the host's client as well, unlike the replication sends below. The user named by except
// is left out, which relayBroadcast uses so that a sender does not get its own records back.
void NetworkServer::sendToJoined(const BitStream& message, std::uint64_t except)
{
    for (const auto& [userId, client] : m_clients) {
        if (client.state == HandshakeState::Joined && userId != except)
            sendTo(userId, message, GameServer2ClientCh);
    }
}

void NetworkServer::sendUpdatesTo(NetObjManager& replication, std::uint64_t userId)
{
    BitStream message = messageOf(ID_C_NETOBJ_UPDATES);
    if (replication.writeUpdates(userId, message)) sendTo(userId, message, GameServer2ClientCh);
}

void NetworkServer::sendUpdates(NetObjManager& replication)
{
    BitStream scratch;
    // Runs once per call ahead of the clients, even when nobody has joined, and what it writes is
    // discarded.
    replication.writeUpdates(0, scratch);
    for (const auto& [userId, client] : m_clients) {
        if (client.state == HandshakeState::Joined && userId != m_uHostUserId) sendUpdatesTo(replication, userId);
    }
}

void NetworkServer::sendTickStates(NetObjManager& replication, std::uint32_t serverTick)
{
    if (!m_sendInterface) return;
    for (const auto& [userId, client] : m_clients) {
        // A last input tick of 0 stands for a client whose input has not arrived yet; it gets no
        // tick states, as there is no tick of its own to report back.
        if (client.state != HandshakeState::Joined || userId == m_uHostUserId || client.lastInputTick == 0) continue;
        BitStream message = messageOf(ID_C_NETOBJ_TICK_STATES);
        message.write(serverTick);
        message.write(client.lastInputTick);
        replication.writeTickStates(userId, message);
        std::uint64_t receiver = userId;
        // The extra argument picks the unreliable overload and allows splitting on the
        // peer-to-peer transport. It suits data that a later tick replaces.
        const bool sent = m_sendInterface->send(&receiver, message.getData(), std::uint32_t(message.getNumberOfBytesUsed()),
                                                GameServer2ClientCh, true);
        // A player who quit between this frame's receive and now is no fault: its leave is
        // handled at the next receive.
        VORLIX_ASSERT(sent || !m_sendInterface->canReach(receiver));
    }
}

void NetworkServer::sendChatToAll(const ChatLine& line)
{
    BitStream message = messageOf(ID_C_CHAT_MESSAGE);
    writeChatLine(message, line);
    sendToJoined(message);
}

// Remembers only the users whose notice was accepted for sending, so that toldPlayersRemain does
// not wait for someone who was never told.
void NetworkServer::notifyShutdown()
{
    const BitStream message = messageOf(ID_C_SERVER_SHUTDOWN);
    for (const auto& [userId, client] : m_clients) {
        if (client.state == HandshakeState::Joined && userId != m_uHostUserId && sendTo(userId, message, GameServer2ClientCh))
            m_shutdownTold.insert(userId);
    }
}

// Turns false once onPlayerLeft has erased each told user from m_clients, and is false at once
// when nobody was told.
bool NetworkServer::toldPlayersRemain() const
{
    for (std::uint64_t userId : m_shutdownTold)
        if (m_clients.count(userId) != 0)
            return true;
    return false;
}

// Only sends the notice. The entry stays in m_clients until onPlayerLeft removes it, and a user
// still in the handshake is sent nothing.
void NetworkServer::kick(std::uint64_t userId)
{
    const ClientInstance* client = findClient(userId);
    if (client != nullptr && client->state == HandshakeState::Joined)
        sendTo(userId, messageOf(ID_C_KICKED), GameServer2ClientCh);
}

// Carries the general reason, so the client throws ConnectionLostException instead of looking up a
// folder. An existing entry is not touched.
void NetworkServer::refuse(std::uint64_t userId, std::uint8_t channel)
{
    BitStream message = messageOf(ID_C_JOIN_REFUSED);
    writeJoinRefusal(message, {true, JoinRefusal_Refused, 0});
    sendTo(userId, message, channel);
}

void NetworkServer::handlePacket(std::uint64_t userId, const std::uint8_t* data, std::uint32_t byteCount)
{
    if (data == nullptr || byteCount == 0 || byteCount > kMaxMessageBytes)
        return;
    BitStream in(data, byteCount);
    std::uint8_t id = 0;
    (void)in.read(id);
    if (id == ID_C_JOIN_REQUEST) {
        // Handled before the lookup below, because a repeated request can erase and recreate the
        // user's entry, which would leave an iterator dangling.
        onJoinRequest(userId);
        return;
    }
    auto it = m_clients.find(userId);
    if (id == ID_C_CHECKSUMS || id == ID_C_CHARACTER_DATA) {
        // Handshake steps out of order, or from a user that never asked to join, are dropped.
        if (it == m_clients.end())
            return;
        if (id == ID_C_CHECKSUMS)
            onChecksums(userId, it->second, in);
        else
            onCharacterData(userId, it->second, in);
        return;
    }
    if (it == m_clients.end()) {
        // A user without an entry is told so and can give up, while one whose handshake is still
        // running is ignored without a reply.
        refuse(userId, GameServer2ClientCh);
        return;
    }
    // Nothing is served before the join is complete.
    if (it->second.state != HandshakeState::Joined)
        return;
    handleRequest(userId, id, it->second, in);
}

void NetworkServer::onJoinRequest(std::uint64_t userId)
{
    if (m_pSessionDescription == nullptr) {
        refuse(userId, GameServer2ClientJoinCh);
        return;
    }
    // A join request is answered once per connection state: a repeat before the join completed
    // changes nothing and draws no second description (a peer could otherwise make the host
    // log and send for every byte it sends). One from a joined player starts the handshake over.
    if (auto existing = m_clients.find(userId); existing != m_clients.end()) {
        if (existing->second.state != HandshakeState::Joined)
            return;
        // Announces the departure and erases the entry, so the lookup below creates a fresh one
        // with no name or input tick carried over.
        onPlayerLeft(userId);
    }
    ClientInstance& client = m_clients[userId];
    // The host's client starts one step further on: its character data is accepted at once, and
    // checksums from it would be dropped by onChecksums.
    client.state = userId == m_uHostUserId ? HandshakeState::ChecksumsAccepted : HandshakeState::AwaitingChecksums;
    BitStream message = messageOf(ID_C_GAME_INFO);
    m_pSessionDescription->serialize(message);
    sendTo(userId, message, GameServer2ClientJoinCh);
}

void NetworkServer::onChecksums(std::uint64_t userId, ClientInstance& client, BitStream& in)
{
    if (client.state != HandshakeState::AwaitingChecksums)
        return;
    const ChecksumMap& own = m_pSessionDescription->checksums;
    std::int32_t count = 0;
    const bool hasCount = in.read(count);
    // The client must send exactly the server's values: the first index where a value differs,
    // is missing or is one too many is the refusal's index.
    std::uint32_t index = 0;
    // Equal counts are needed for a match, but the common part is still compared to find the
    // index. With three values here, a client that sends the first two correctly ends at index 2,
    // the missing one; one that sends four ends at index 3, the one too many. A negative or
    // unreadable count compares nothing and gives index 0. Two empty lists match.
    bool match = hasCount && count >= 0 && std::size_t(count) == own.size();
    const std::size_t sent = hasCount && count > 0 ? std::size_t(count) : 0;
    const std::size_t compared = std::min(sent, own.size());
    for (; index < compared; ++index) {
        std::uint32_t value = 0;
        if (!in.read(value) || value != own.valueAt(index)) {
            match = false;
            break;
        }
    }
    if (match) {
        client.state = HandshakeState::ChecksumsAccepted;
        sendTo(userId, messageOf(ID_C_CHECKSUMS_OK), GameServer2ClientJoinCh);
        return;
    }
    BitStream message = messageOf(ID_C_JOIN_REFUSED);
    writeJoinRefusal(message, {true, JoinRefusal_ChecksumMismatch, index});
    sendTo(userId, message, GameServer2ClientJoinCh);
    // Destroys the object that client refers to, so this has to stay the last use of the entry.
    // The user can then start over with a new join request.
    m_clients.erase(userId);
}

void NetworkServer::onCharacterData(std::uint64_t userId, ClientInstance& client, BitStream& in)
{
    if (client.state != HandshakeState::ChecksumsAccepted)
        return;
    CharacterData data;
    // The state has not moved yet, so a client whose data could not be read may send it again.
    if (!readCharacterData(in, data))
        return;
    client.name = displayNameFor(userId, data.name);
    // Set before the announcement below, which goes to joined users only and so includes the
    // newcomer.
    client.state = HandshakeState::Joined;
    logInfo("Player joined: ", client.name, " (user ", userId, ")");
    // The handler runs before the acceptance is sent, so the player is set up on the server by the
    // time the client learns that it is playing.
    if (m_pRequestHandler != nullptr)
        m_pRequestHandler->onPlayerJoined(userId, client.name, data.characterJson);
    sendTo(userId, messageOf(ID_C_JOIN_ACCEPTED), GameServer2ClientJoinCh);
    sendChatToAll({"", "", "#ffffff" + client.name + " #{CHAT_PLAYER_JOINED}"});
}

void NetworkServer::onPlayerLeft(std::uint64_t userId)
{
    auto it = m_clients.find(userId);
    if (it == m_clients.end())
        return;
    const bool joined = it->second.state == HandshakeState::Joined;
    // Copied, because the entry is erased before the name is used in the log and the chat line.
    const std::string name = it->second.name.empty() ? "<Unknown>" : it->second.name;
    // Erased before the handler and the chat line run, so the announcement is not sent to the user
    // who left.
    m_clients.erase(it);
    if (!joined) {
        LOG_INFO_REMOTE("Connection of user ", userId, " closed before it joined");
        return;
    }
    logInfo("Player left: ", name, " (user ", userId, ")");
    if (m_pRequestHandler != nullptr)
        m_pRequestHandler->onPlayerLeft(userId);
    sendChatToAll({"<INFO>", "", "#ffffff" + name + " #{CHAT_PLAYER_LEFT}"});
}

bool NetworkServer::isOwnCharacterEvent(std::uint64_t userId, std::uint8_t type, std::uint32_t bits,
                                        const BitStream& in) const
{
    // A client announces what its own character did (a jump, a build): {character id (32 bits),
    // event (8 bits)}. A record that names anyone else's character is not passed on.
    if (type != kCharacterEventReceiver || bits != 40 || m_pRequestHandler == nullptr)
        return false;
    // Reads from a copy, so the caller's position stays at the start of the record and it can
    // still be skipped or relayed whole. The 40 bits checked above are exactly the 32-bit id and
    // the 8-bit event.
    BitStream record(in);
    std::int32_t characterId = 0;
    if (!record.read(characterId))
        return false;
    return m_pRequestHandler->ownsCharacter(userId, characterId);
}

// A record is an 8-bit receiver type, a 32-bit size in bits and that many bits of payload; a
// character event thus takes 8 + 32 + 40 = 80 bits. Records that fail a check are skipped one at a
// time, and the rest are sent on under the server's broadcast id to joined users other than the
// sender.
void NetworkServer::relayBroadcast(std::uint64_t userId, BitStream& in)
{
    // Rebuilt record by record: only receivers clients may reach, each record complete. The
    // host's own client speaks for the server, whose game objects, audio and effects announce
    // themselves this way: its records all go on.
    const bool fromHost = userId == m_uHostUserId && m_uHostUserId != 0;
    // Nothing is sent until the loop ends, so a cut record further on also discards the good ones
    // already copied here.
    BitStream relay = messageOf(ID_C_BROADCAST);
    bool any = false;
    // Fewer than 8 unread bits cannot hold another type, so leftover padding ends the loop.
    while (in.getNumberOfUnreadBits() >= 8) {
        std::uint8_t type = 0;
        std::uint32_t bits = 0;
        if (!in.read(type))
            break;
        if (!in.read(bits) || bits > in.getNumberOfUnreadBits())
            return;  // a cut record spoils the whole packet
        // Skipping exactly the payload puts the stream at the next record's type. Without it the
        // payload would be read as further records.
        if (!fromHost && clientBroadcastReceivers().count(type) == 0 && !isOwnCharacterEvent(userId, type, bits, in)) {
            (void)in.ignoreBits(bits);
            continue;
        }
        if (!fromHost && type == MessageManager::Receiver_ToolManager) {
            // A tool state event speaks for one tool: only its owner's client may send it.
            BitStream record;
            // The handler gets its own copy of the payload, taken through a second stream, so the
            // original is still at the payload's start for the skip or the relay below.
            BitStream source(in);
            record.writeFrom(source, bits);
            if (m_pRequestHandler == nullptr || !m_pRequestHandler->acceptToolStateRecord(userId, record)) {
                (void)in.ignoreBits(bits);
                continue;
            }
        }
        relay.write(type);
        relay.write(bits);
        relay.writeFrom(in, bits);
        any = true;
    }
    // A packet with no surviving record sends nothing, not even the bare id.
    if (any)
        sendToJoined(relay, userId);
}

void NetworkServer::handleRequest(std::uint64_t userId, std::uint8_t id, ClientInstance& client, BitStream& in)
{
    ServerRequestHandler* h = m_pRequestHandler;
    // Stands in when no handler is set, so the cases below can call through h without testing it.
    ServerRequestHandler fallback;
    if (h == nullptr)
        h = &fallback;
    // Serves the requests that begin with a 32-bit value. If the message is too short for one, the
    // call is not made and the request is dropped.
    auto u32 = [&](auto&& call) {
        std::uint32_t value = 0;
        if (in.read(value))
            call(value);
    };
    switch (id) {
    case ID_C_CHAT: {
        ChatLine line;
        if (readChatLine(in, line))
            h->onChat(userId, line);
        break;
    }
    case ID_C_BUILD_SHAPE: {
        BuildRecord r;
        if (!readRecord(in, r))
            break;
        // An unsupported shape is answered with a text that the client shows through its alert
        // hook. Only this exception is caught; others pass on to the caller of handlePacket.
        try {
            h->onBuild(userId, r);
        } catch (const InvalidShapeException&) {
            BitStream reply = messageOf(ID_C_BUILD_REPLY);
            reply.writeString16("Your host does not support that shape");
            sendTo(userId, reply, GameServer2ClientCh);
        }
        break;
    }
    case ID_C_REMOVE_SHAPE: {
        RemoveRecord r;
        if (readRecord(in, r))
            h->onRemove(userId, r);
        break;
    }
    case ID_C_PAINT_SHAPE: {
        PaintRecord r;
        if (readRecord(in, r) && r.targetType == 4)
            h->onPaint(userId, r);
        break;
    }
    case ID_C_PAINT_JOINT: {
        JointPaintRecord r;
        if (readRecord(in, r))
            h->onPaintJoint(userId, r);
        break;
    }
    case ID_C_REMOVE_JOINT: u32([&](std::uint32_t v) { h->onRemoveJoint(userId, v); }); break;
    case ID_C_PLACE_LIFT: {
        PlaceLiftRecord r;
        if (readRecord(in, r))
            h->onPlaceLift(userId, r);
        break;
    }
    case ID_C_CLEAR_LIFT: u32([&](std::uint32_t v) { h->onClearLift(userId, v); }); break;
    case ID_C_HIT: {
        HitRecord r;
        if (readRecord(in, r))
            h->onHit(userId, r);
        break;
    }
    case ID_C_CONNECTION: {
        ConnectRecord r;
        if (readRecord(in, r))
            h->onConnect(userId, r);
        break;
    }
    case ID_C_IMPORT_CREATION: {
        ImportCreationRequest r;
        if (readImportCreation(in, r))
            h->onImportCreation(userId, r);
        break;
    }
    case ID_C_EXPORT_CREATION: u32([&](std::uint32_t v) { h->onExportCreation(userId, v); }); break;
    case ID_C_MERGE_BODIES:
    case ID_C_WELD_SHAPES:
    case ID_C_WELD_JOINT: {
        WeldRequest r;
        // The three requests share one record type, and the id goes to both the reader and the
        // handler so they can tell them apart.
        if (readWeld(in, id, r))
            h->onWeld(userId, id, r);
        break;
    }
    case ID_C_SET_HELD_ITEM: {
        HeldItemRequest r;
        if (readHeldItem(in, r))
            h->onHeldItem(userId, r);
        break;
    }
    case ID_C_CREATE_WORLD:
        // Creating worlds is something the server asks of clients, so a request in this direction
        // is only logged, with the low 16 bits of the id.
        u32([&](std::uint32_t v) { LOG_ERROR_REMOTE("Trying to create world: ", v & 0xFFFFu); });
        break;
    case ID_C_WORLD_CREATED: u32([&](std::uint32_t v) { h->onWorldCreated(userId, v); }); break;
    case ID_C_CONTAINER_TRANSACTION: {
        std::vector<TransactionRecord> batch;
        if (readTransactionBatch(in, batch))
            h->onTransactions(userId, batch);
        break;
    }
    case ID_C_INPUT_STATE: {
        InputStateMessage input;
        if (readInputState(in, input)) {
            // sendTickStates returns this tick to the client with the next states. Input that
            // could not be read leaves the earlier value in place.
            client.lastInputTick = input.tick;
            h->onInputState(userId, input);
        }
        break;
    }
    // The object id is read here and the stream goes on to the handler just past it, with the
    // action's own data still unread.
    case ID_C_CONTROLLER_ACTION:
    case ID_C_LIFT_ACTION:
    case ID_C_TOOL_STATE:
        // A message of the id byte alone names an object that is gone on the client.
        u32([&](std::uint32_t v) { h->onObjectAction(userId, id, v, in); });
        break;
    case ID_C_SCRIPT_DATA_TO_SERVER:
    case ID_C_GENERIC_DATA_TO_SERVER: h->onClientData(userId, id, in); break;
    case ID_C_BROADCAST_FROM_CLIENT: relayBroadcast(userId, in); break;
    case ID_C_LEGACY_170: VORLIX_ASSERT_REMOTE(false && "Legacy"); break;
    // A client's own 174 is never relayed: only the server speaks for every receiver.
    default: break;
    }
}
