/*
 * Runs the client end of the join handshake and hands later messages to the hooks. A join passes
 * through handlePacket and the senders in turn: the server's description arrives, sendChecksums
 * answers it, and after the server's go-ahead sendCharacterData asks for the final step.
 * handlePacket changes m_eConnectionState, calls a hook, ends the session or throws when the join
 * fails. The senders go out through m_sendInterface and send nothing while it is unset.
 */
#include "VorlixCommon/Network/NetworkClient.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/NetworkIds.h"

namespace {
constexpr const char* kServerShutdown = "SERVER_SHUTDOWN";
constexpr const char* kKickedFromServer = "KICKED_FROM_SERVER";
}  // namespace

NetworkClient::~NetworkClient() = default;

// Makes a new TickLag instead of clearing the old one, so whoever still holds the earlier shared
// pointer keeps the old estimate and has to ask getTickLagShared again. The session description
// and the disconnect reason are left as they were.
void NetworkClient::initialize(bool bListenServer)
{
    m_bListenServer = bListenServer;
    m_eConnectionState = ConnectionState_None;
    m_tickLag.reset();
    m_tickLag = std::make_shared<TickLag>();
}

bool NetworkClient::sendToServer(const BitStream& message, std::uint8_t channel)
{
    if (!m_sendInterface)
        return false;
    const std::uint64_t server = getServerUserId();
    return m_sendInterface->send(&server, message.getData(), std::uint32_t(message.getNumberOfBytesUsed()), channel);
}

void NetworkClient::enterDisconnected(const std::string& reason)
{
    if (!reason.empty())
        m_disconnectReason = reason;
    m_eConnectionState = ConnectionState_Disconnected;
    onConnectionStateChanged();
}

void NetworkClient::endSession(const std::string& reason)
{
    // The reason is stored before disconnect() runs, so it is already in place if that call raises
    // the state-change notice. The fallback below passes an empty reason, which keeps this one,
    // and is skipped when state 7 is already reached.
    m_disconnectReason = reason;
    disconnect();
    if (m_eConnectionState != ConnectionState_Disconnected)
        enterDisconnected("");
}

void NetworkClient::handlePacket(const std::uint8_t* data, std::uint32_t byteCount)
{
    if (data == nullptr || byteCount == 0 || byteCount > kMaxMessageBytes)
        return;
    BitStream in(data, byteCount);
    // Cannot run short, because an empty packet was turned away above.
    std::uint8_t id = 0;
    (void)in.read(id);
    switch (id) {
    case ID_C_JOIN_REFUSED: {
        JoinRefusalMessage refusal;
        readJoinRefusal(in, refusal);
        // The index refers to this client's own checksum list, which sendChecksums filled in the
        // same order. With three folders, index 2 names the third one, while index 3 means the
        // server has an entry more than this client. Both ways out of this case throw, so a
        // refusal never returns to the caller.
        if (refusal.hasReason && refusal.reason == JoinRefusal_ChecksumMismatch) {
            const ChecksumMap& map = m_sessionDescription.checksums;
            // An index the client does not have cannot name a folder of its own.
            const std::string folder =
                refusal.index < map.size() ? expandEnginePath(map.keyAt(refusal.index)) : std::string("<unknown folder>");
            throw InvalidChecksumException("Invalid checksum for " + folder + " (" + std::to_string(refusal.index) + ")");
        }
        throw ConnectionLostException("");
    }
    case ID_C_NETOBJ_UPDATES:
        if (!m_bListenServer && m_hooks.replicationUpdates)
            m_hooks.replicationUpdates(in);
        break;
    case ID_C_NETOBJ_TICK_STATES:
        if (!m_bListenServer && m_hooks.tickStates)
            m_hooks.tickStates(in);
        break;
    case ID_C_CHAT_MESSAGE: {
        ChatLine line;
        if (!readChatLine(in, line))
            break;
        // The sender field doubles as a selector. A warning or alert whose hook is unset is
        // dropped here and does not fall through to the chat hook; other names, "<INFO>" among
        // them, go to chatLine.
        if (line.name == "<WARNING>") {
            if (m_hooks.warning) m_hooks.warning(line.text);
        } else if (line.name == "<ALERT>") {
            if (m_hooks.alert) m_hooks.alert(line.text);
        } else if (m_hooks.chatLine) {
            m_hooks.chatLine(line);
        }
        break;
    }
    case ID_C_GAME_INFO: {
        // Read into a local first, so that an incomplete message leaves the stored description
        // untouched.
        SessionDescription received;
        if (!received.deserialize(in)) {
            LOG_ERROR("The server's session description is incomplete");
            throw ConnectionLostException("");
        }
        m_sessionDescription = std::move(received);
        m_eConnectionState = ConnectionState_GameInfoReceived;
        break;
    }
    case ID_C_CHECKSUMS_OK:
        onConnectionStateChanged();
        m_eConnectionState = ConnectionState_ChecksumsAccepted;
        break;
    case ID_C_JOIN_ACCEPTED:
        m_eConnectionState = ConnectionState_Playing;
        onConnectionStateChanged();
        break;
    case ID_C_AUDIO_VALUE: {
        float value = 0.0f;
        if (in.read(value) && m_hooks.audioValue)
            m_hooks.audioValue(value);
        break;
    }
    case ID_C_IMPORT_RESULT: {
        ImportResultRecord result;
        if (readRecord(in, result) && m_hooks.importResult)
            m_hooks.importResult(result);
        break;
    }
    case ID_C_CREATION_DATA: {
        CompressedText compressed;
        std::string text;
        if (readCompressedText(in, compressed) && decompressText(compressed, text) && m_hooks.creationData)
            m_hooks.creationData(text);
        break;
    }
    case ID_C_CREATE_WORLD: {
        std::uint32_t worldId = 0;
        if (!in.read(worldId))
            break;
        // The hook gets only the low 16 bits, but the answer carries the full value back: for
        // 0x00030001 the hook sees 1 and the queue gets 0x00030001. The answer is queued after the
        // hook has run, and the host's client answers too although it creates nothing.
        if (!m_bListenServer && m_hooks.createWorld)
            m_hooks.createWorld(worldId & 0xFFFFu);
        if (m_hooks.requestQueues != nullptr)
            m_hooks.requestQueues->m_worldCreated.push_back(worldId);
        break;
    }
    case ID_C_SERVER_SHUTDOWN:
        endSession(kServerShutdown);
        break;
    case ID_C_KICKED:
        endSession(kKickedFromServer);
        break;
    case ID_C_BUILD_REPLY: {
        std::string text;
        if (in.readString16(text, kMaxTextBytes) && m_hooks.alert)
            m_hooks.alert(text);
        break;
    }
    case ID_C_BROADCAST:
        // The stream is handed over with the id byte already read, so the hook starts at the
        // payload. The script and generic data hooks below get theirs the same way.
        if (m_hooks.broadcast)
            m_hooks.broadcast(in);
        break;
    case ID_C_SCRIPT_DATA_TO_CLIENT:
        if (m_hooks.scriptData)
            m_hooks.scriptData(in);
        break;
    case ID_C_GENERIC_DATA_TO_CLIENT:
        if (m_hooks.genericData)
            m_hooks.genericData(in);
        break;
    default:
        break;
    }
}

void NetworkClient::sendPending(Client2ServerEvents& queues)
{
    // Leaves before draining, so queued records stay in the queues until there is an interface to
    // send them.
    if (!m_sendInterface)
        return;
    const std::uint64_t server = getServerUserId();
    queues.drain([&](const std::uint8_t* data, std::uint32_t byteCount) {
        m_sendInterface->send(&server, data, byteCount, Client2GameServerCh);
    });
}

bool NetworkClient::sendGameMessage(const BitStream& message) { return sendToServer(message, Client2GameServerCh); }

void NetworkClient::sendInputState(const InputStateMessage& input)
{
    if (!m_sendInterface)
        return;
    BitStream message;
    message.write(std::uint8_t(ID_C_INPUT_STATE));
    writeInputState(message, input);
    const std::uint64_t server = getServerUserId();
    // The fifth argument selects the unreliable overload, and false asks for no splitting. A lost
    // input state is not sent again.
    m_sendInterface->send(&server, message.getData(), std::uint32_t(message.getNumberOfBytesUsed()),
                          Client2GameServerCh, false);
}

bool NetworkClient::sendChecksums(const SessionDescription::ContentFolders& contentFolders)
{
    // The list received from the server is replaced by values computed from this machine's
    // folders; those are what the server compares, position by position.
    m_sessionDescription.checksums.clear();
    if (!m_sessionDescription.computeChecksums(contentFolders))
        return false;
    // Reached only once each folder could be read. The state stays at 3 even if the send below
    // returns false.
    m_eConnectionState = ConnectionState_SendingChecksums;
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i < m_sessionDescription.checksums.size(); ++i)
        values.push_back(m_sessionDescription.checksums.valueAt(i));
    BitStream message;
    message.write(std::uint8_t(ID_C_CHECKSUMS));
    writeChecksums(message, values);
    return sendToServer(message, Client2GameServerJoinCh);
}

bool NetworkClient::sendCharacterData(const CharacterData& data)
{
    // The state and its notice come before the send, so they take effect whether or not the
    // message goes out.
    m_eConnectionState = ConnectionState_Joining;
    onConnectionStateChanged();
    BitStream message;
    message.write(std::uint8_t(ID_C_CHARACTER_DATA));
    writeCharacterData(message, data);
    return sendToServer(message, Client2GameServerJoinCh);
}

bool NetworkClient::sendListPlayers()
{
    BitStream message;
    message.write(std::uint8_t(ID_C_LIST_PLAYERS));
    return sendToServer(message, Client2GameServerCh);
}
