#pragma once
// What the fuzz targets share: a reader that takes typed values off the front of an input, a
// scratch folder for readers that take files, and the folder set-up those readers expect.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "VorlixCommon/Requests/ClientCommunication.h"

class ContainerManager2;
class GOMBase;
class World;

class GOMBase;
class PhysicsBase;
class WorldManager;
struct lua_State;

namespace fuzzsupport {

// Takes values off the front of the input; past its end every value reads as zero, so a target
// never has to check lengths itself.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(data ? size : 0) {}

    template <typename T>
    T take()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        const std::size_t count = sizeof(T) < remaining() ? sizeof(T) : remaining();
        if (count > 0) std::memcpy(&value, m_data + m_offset, count);
        m_offset += count;
        return value;
    }
    // Up to count bytes.
    std::string takeBytes(std::size_t count)
    {
        const std::size_t n = count < remaining() ? count : remaining();
        std::string bytes(reinterpret_cast<const char*>(m_data + m_offset), n);
        m_offset += n;
        return bytes;
    }
    std::string takeRest() { return takeBytes(remaining()); }
    std::size_t remaining() const { return m_size - m_offset; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

inline std::string asText(const std::uint8_t* data, std::size_t size)
{
    return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

// A folder of this process's own below the system's temporary folder, made on first use and
// removed at exit.
const std::string& scratchFolder();

// Replaces the file's contents; aborts when it cannot, since every later input would then test
// nothing.
void writeFileOrDie(const std::string& path, const std::string& contents);

// A directory manager whose game folder is a copy-free view of the source tree's data (the
// "$GAME_DATA" and "$SURVIVAL_DATA" variables point into it) and whose per-user folders lie in
// the scratch folder, initialised once for the process. Fills the directory globals.
void setUpFolders();

// The folders, the shape database and one world with flat ground (id 1, seed 7), made once for
// the process: loading them for every input would dwarf what a target reads. Returns the worlds.
WorldManager& setUpWorld();

// One game frame of one physics tick, in the order the session runs it.
void runFrame(GOMBase& registry, PhysicsBase& physics);

// Reads script values off the input onto the machine's empty stack as a peer's script data or a
// save's blob would arrive, writes each of them again (what was read must be writable) and
// leaves the stack empty; aborts when the reader's count and the stack disagree.
void readAndRewriteScriptValues(lua_State* L, const std::uint8_t* data, std::size_t size);

// ---- Servers fed with packets ----------------------------------------------------------------------

// Sends go nowhere.
class NullSend : public NetworkSendInterface {
public:
    bool send(const std::uint64_t*, const void*, std::uint32_t, std::uint8_t) override { return true; }
    bool send(const std::uint64_t*, const void*, std::uint32_t, std::uint8_t, bool) override { return true; }
};

// A server without a transport: packets arrive only through handlePacket.
class FuzzServer : public NetworkServer {
public:
    FuzzServer();
    bool start(int, const std::string&) override { return true; }
    void receive() override {}
};

void feed(FuzzServer& server, std::uint64_t user, const BitStream& packet);

// ---- Servers that carry out requests ---------------------------------------------------------------

// The session the request targets' servers run: the inventory game mode at the current save version.
const SessionDescription& inventorySession();
// Starts a server on the description with user 1 as the host and the handler taking requests,
// and joins users 2 and 3.
void startRequestServer(FuzzServer& server, const SessionDescription& description, ServerRequestHandler* handler);
// Users 2 and 3 as senders, each with a character in the world (user 2 at (-2, -2, 2), user 3 at
// user3At) and, given containers, an inventory and a hotbar of their own.
std::map<std::uint64_t, RequestSender> joinedSenders(GOMBase& registry, World& world, ContainerManager2* containers,
                                                     const btVector3& user3At = btVector3(-2.0f, -2.0f, 2.0f));
// The first block and the first plain part (a shape of no interactable kind) of the loaded shape
// database, so that a seed names shapes the game really has.
Uuid firstBlock();
Uuid firstPlainPart();
// What user 3 holds in the request targets' worlds, in this order: a block, a logic gate, a timer,
// a seat and a spot light of the game's shapes.
std::vector<Uuid> wiredPartsForUserThree();
// Answers for the joined senders; anyone else is an unknown sender.
std::function<RequestSender(std::uint64_t)> senderLookup(const std::map<std::uint64_t, RequestSender>& senders);
// What the request targets' handlers run on: the registry, the shape database, the world's physics
// (for that world's id only), the senders (which must outlive the handler) and, given, the
// containers. A target sets what else its requests need on the result.
RequestServices requestServices(GOMBase& registry, World& world, const std::map<std::uint64_t, RequestSender>& senders,
                                ContainerManager2* containers = nullptr);
// The whole join of a user: join request, the checksums given, character data.
void join(FuzzServer& server, std::uint64_t user, const std::vector<std::uint32_t>& checksums);
// Hands the server each packet of an input laid out as a run of [u8 user (0..3)][u16 length,
// big-endian][packet bytes] (a cut last packet is handed over as far as it goes), calling
// afterEach after every packet.
template <typename AfterEach>
void feedPackets(FuzzServer& server, const std::uint8_t* data, std::size_t size, AfterEach afterEach)
{
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint64_t user = data[at] & 3u;
        const std::size_t length = std::size_t(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        const std::size_t take = length < size - at ? length : size - at;
        server.handlePacket(user, data + at, std::uint32_t(take));
        at += take;
        afterEach();
    }
}

}  // namespace fuzzsupport
