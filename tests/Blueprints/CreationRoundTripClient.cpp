// The joined player of creation_round_trip.sh: a client in a process of its own that joins the
// real game program over UDP as the game's own client does, places its lift, puts the creation
// text of VORLIX_ROUND_TRIP_BLUEPRINT on it (155), asks for the lift's creation back (156), then
// places a new lift (the old one lets its creation go) and puts the text it got back on that one,
// and asks for it once more. It writes both answers, and what its replicated world holds on the
// lift each time, to the folder VORLIX_ROUND_TRIP_FOLDER:
//   export-1.json, export-2.json  the creation texts, as the host sent them
//   objects-1.txt, objects-2.txt  "<bodies> <child shapes> <interactable parts>" on the lift
//   result.txt                    "done", or where it stopped and why
// Runs only when that script asks for it:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_CreationRoundTrip.*
//
// Waits are bounded loops (a few milliseconds apart), never expectations on time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "Game/ReplicaWorld.h"
#include "Game/SessionTestSupport.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "game/Network/LiveNetwork.h"
#include "game/Session/Managers/PlayerManager.h"
#include "support/FreshProcess.h"
#include "support/TestSupport.h"

namespace {

using replicatest::ReplicaWorld;

constexpr int kRoundTripRounds = 24000;  // 5 ms apart: a bound, never an expectation
// Frames between two looks at whether the lift carries the import yet.
constexpr int kRoundTripPollFrames = 40;
// Cells between the ground and the lift.
constexpr std::int32_t kRoundTripLiftRaise = 4;

// "<bodies> <child shapes> <interactable parts>" on the lift, as this client's registry has them.
std::string liftObjects(const Lift& lift)
{
    std::size_t shapes = 0, parts = 0;
    for (const auto& body : lift.getBodies()) {
        for (const auto& shape : body->getShapes()) {
            ++shapes;
            if (shape->getController()) ++parts;
        }
    }
    std::ostringstream text;
    text << lift.getBodies().size() << " " << shapes << " " << parts;
    return text.str();
}

class RoundTripClient {
public:
    RoundTripClient(LiveConnection& connection, ReplicaWorld& world, std::string folder, std::string blueprint)
        : m_connection(connection), m_world(world), m_folder(std::move(folder)), m_blueprint(std::move(blueprint))
    {
        m_connection.setRequestQueues(&m_queues);
        m_connection.client().hooks().creationData = [this](const std::string& text) { m_answer = text; };
        m_connection.client().hooks().importResult = [this](const ImportResultRecord& result) {
            finish("the host answered the import with code " + std::to_string(int(result.result)) + " (" +
                   result.shapeUuid.toString() + ")");
        };
    }

    bool finished() const { return !m_result.empty(); }
    const std::string& result() const { return m_result; }

    // One frame once the client plays.
    void frame()
    {
        if (finished()) return;
        ++m_frame;
        switch (m_step) {
        case Step::PlaceLift:
            if (m_frame < 40) return;  // the host's character for this player settles first
            placeLift();
            m_step = Step::WaitForLift;
            return;
        case Step::WaitForLift: {
            const auto lift = m_world.registry->getLiftByOwner(m_connection.getLocalUserId());
            if (!lift || lift->getId() == m_liftId) return;
            m_liftId = lift->getId();
            ImportCreationRequest request;
            request.liftId = static_cast<std::uint32_t>(m_liftId);
            if (!compressText(m_round == 1 ? m_blueprint : m_firstExport, request.creation)) {
                finish("the creation text could not be packed");
                return;
            }
            m_queues.m_importCreation.push_back(std::move(request));
            m_step = Step::WaitForImport;
            return;
        }
        case Step::WaitForImport:
            // The import is done once the lift's creation comes back as text; an empty lift
            // answers with nothing.
            if (m_answer) {
                const std::string text = std::move(*m_answer);
                m_answer.reset();
                m_exportPending = false;
                if (!text.empty()) {
                    answered(text);
                    return;
                }
                if (++m_emptyAnswers > 50) finish("the lift stayed empty after the import");
            }
            if (!m_exportPending && m_frame % kRoundTripPollFrames == 0) {
                m_queues.m_exportCreation.push_back(static_cast<std::uint32_t>(m_liftId));
                m_exportPending = true;
            }
            return;
        }
    }

    void finish(const std::string& result)
    {
        if (m_result.empty()) m_result = result;
    }

private:
    enum class Step { PlaceLift, WaitForLift, WaitForImport };

    void answered(const std::string& text)
    {
        const auto lift = m_world.registry->getLift(m_liftId);
        const std::string suffix = std::to_string(m_round);
        testsupport::writeFileWhole(m_folder + "/export-" + suffix + ".json", text);
        testsupport::writeFileWhole(m_folder + "/objects-" + suffix + ".txt", lift ? liftObjects(*lift) : "no lift");
        if (m_round == 2) {
            finish("done");
            return;
        }
        m_firstExport = text;
        m_round = 2;
        placeLift();
        m_step = Step::WaitForLift;
    }

    // A lift 2 m ahead of the spawn point, where the player stands; the second one 3 m to the
    // right of the first, whose creation stays where it was.
    void placeLift()
    {
        const btVector3 spawn = PlayerManager::spawnPoint();
        PlaceLiftRecord record;
        record.position = {static_cast<std::int32_t>(std::lround((spawn.x() + (m_round == 2 ? 3.0f : 0.0f)) * 4.0f)),
                           static_cast<std::int32_t>(std::lround((spawn.y() + 2.0f) * 4.0f)),
                           static_cast<std::int32_t>(std::lround((spawn.z() - 0.7f) * 4.0f)) + kRoundTripLiftRaise};
        m_queues.m_placeLift.push_back(record);
    }

    LiveConnection& m_connection;
    ReplicaWorld& m_world;
    std::string m_folder;
    std::string m_blueprint;
    Client2ServerEvents m_queues;
    Step m_step = Step::PlaceLift;
    int m_round = 1;
    int m_frame = 0;
    std::int32_t m_liftId = 0;
    std::optional<std::string> m_answer;
    bool m_exportPending = false;
    int m_emptyAnswers = 0;
    std::string m_firstExport;
    std::string m_result;
};

TEST(DISABLED_CreationRoundTrip, Client)
{
    const std::string port = testsupport::environmentValue("VORLIX_ROUND_TRIP_PORT");
    const std::string folder = testsupport::environmentValue("VORLIX_ROUND_TRIP_FOLDER");
    const std::string blueprintPath = testsupport::environmentValue("VORLIX_ROUND_TRIP_BLUEPRINT");
    ASSERT_FALSE(port.empty() || folder.empty() || blueprintPath.empty())
        << "VORLIX_ROUND_TRIP_PORT, _FOLDER and _BLUEPRINT name the host, the answers' folder and the creation";
    std::ifstream file(blueprintPath, std::ios::binary);
    ASSERT_TRUE(file) << blueprintPath;
    const std::string blueprint((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    testsupport::RecordingConsole console;
    ReplicaWorld world;
    LiveConnection connection(nullptr, kDefaultConnectionPassword, nullptr, "Exporter");
    connection.initialize(false);
    RoundTripClient client(connection, world, folder, blueprint);
    std::uint32_t clientTick = 100000;
    bool left = false;
    const auto ending = testsupport::runJoinedChild(connection, port, kRoundTripRounds, std::chrono::milliseconds(5), [&] {
        connection.processTickStates(clientTick);
        world.runTick(++clientTick);
        connection.sendInputState(clientTick);
        client.frame();
        connection.sendPending();
        if (client.finished() && !left) {
            left = true;
            testsupport::writeFileWhole(folder + "/result.txt", client.result());
            connection.disconnect();
        }
    });
    if (!left) testsupport::writeFileWhole(folder + "/result.txt", "stopped: " + ending.ending);
    EXPECT_TRUE(ending.played) << ending.ending;
    EXPECT_EQ(client.result(), "done") << console.dump();
}

}  // namespace
