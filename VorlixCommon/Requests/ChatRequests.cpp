#include "VorlixCommon/Requests/ClientCommunication.h"

#include "VorlixCommon/Network/ChatText.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"

namespace {

BitStream chatMessage(const ChatLine& line)
{
    BitStream message;
    message.write(std::uint8_t(ID_C_CHAT_MESSAGE));
    writeChatLine(message, line);
    return message;
}

// A line with a line break in it could end the sender's line and begin one that looks like
// another player's or the server's: control characters go.
std::string withoutControlCharacters(const std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) clean.push_back(c);
    }
    return clean;
}

}  // namespace

const std::vector<std::string>& ClientCommunication::playerColours()
{
    static const std::vector<std::string> colours = {"#fe8144", "#fff044", "#44ff5a", "#ff4444",
                                                     "#ff44fd", "#44fffd", "#4844fe", "#7f7e00"};
    return colours;
}

void ClientCommunication::addChatMember(std::uint64_t userId, const std::string& name)
{
    // A second join without a leave keeps the colour the first one took.
    auto [it, inserted] = m_chatMembers.try_emplace(userId);
    it->second.name = name;
    if (inserted && !m_colourQueue.empty()) it->second.colour = m_colourQueue.pop();
}

void ClientCommunication::removeChatMember(std::uint64_t userId)
{
    auto it = m_chatMembers.find(userId);
    if (it == m_chatMembers.end()) return;
    if (it->second.colour != kNoColour) m_colourQueue.push(it->second.colour);
    m_chatMembers.erase(it);
}

std::string ClientCommunication::getClientColour(std::uint64_t userId) const
{
    auto it = m_chatMembers.find(userId);
    return it == m_chatMembers.end() ? kNoColour : it->second.colour;
}

std::string ClientCommunication::getPlayerName(std::uint64_t userId) const
{
    auto it = m_chatMembers.find(userId);
    return it == m_chatMembers.end() ? "<Unknown>" : it->second.name;
}

void ClientCommunication::sendChatToAll(NetworkSendInterface& send, const ChatLine& line)
{
    const BitStream message = chatMessage(line);
    for (const auto& [userId, member] : m_chatMembers) {
        const std::uint64_t receiver = userId;
        (void)send.send(&receiver, message.getData(), std::uint32_t(message.getNumberOfBytesUsed()), GameServer2ClientCh);
    }
}

void ClientCommunication::sendChatToClient(NetworkSendInterface& send, const ChatLine& line, std::uint64_t userId)
{
    if (m_chatMembers.count(userId) == 0) return;
    const BitStream message = chatMessage(line);
    (void)send.send(&userId, message.getData(), std::uint32_t(message.getNumberOfBytesUsed()), GameServer2ClientCh);
}

void ClientCommunication::onChat(std::uint64_t userId, const ChatLine& line)
{
    if (m_pChatSend == nullptr || m_chatMembers.count(userId) == 0) return;
    // The sender is named by the server, never by the line: a client could otherwise speak as
    // another player, as "SYSTEM", or as the warning and alert channels.
    const std::string tag = sanitizePlayerName(line.tag);
    // The server has no commands of its own: every command is answered to its sender alone.
    if (!line.text.empty() && line.text[0] == '/') {
        sendChatToClient(*m_pChatSend, {tag, "SYSTEM", "Command not recognized"}, userId);
        return;
    }
    // A player's own "#{...}" would be shown as the game's text of that tag on every screen.
    // Every field is cut to what the clients' reader takes after escaping, and made valid UTF-8:
    // a line a reader refuses would be lost on every screen without a word, the sender's too.
    const std::string name = chattext::cutAtCharacter(getClientColour(userId) + getPlayerName(userId), kMaxNameBytes);
    const std::string text = chattext::toValidUtf8(withoutControlCharacters(line.text));
    sendChatToAll(*m_pChatSend, {tag, name, chattext::escapePlayerText(text, kMaxTextBytes)});
}
