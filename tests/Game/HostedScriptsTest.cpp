// Scripted parts of a mod in a hosted play session: their scripts run on the session's chore while
// the worlds' chores step the bodies they read, and a hostile script file ends at its load
// without holding up the session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Game/HostedSessionTest.h"
#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace sessiontest;

const char* const kModVariable = "$MOD_5b1e07c4-2d3a-4f60-9e8b-7a6c5d4e3f21";

// Reads everything of its body and shape a script can, and pushes both, every tick.
constexpr const char* kProbeScript = R"lua(
Probe = class()
function Probe.server_onFixedUpdate(self, dt)
  local body = self.shape.body
  local centre, speed
  for i = 1, 50 do
    centre = body.worldPosition
    speed = body.velocity:length() + self.shape.velocity:length() + self.shape.worldPosition.z
  end
  vd.physics.applyImpulse(self.shape, vd.vec3.new(0, 0, 0.01), true)
  vd.physics.applyImpulse(body, vd.vec3.new(0.01, 0, 0))
  print("probe", string.format("%.1f", centre.z), speed >= 0)
end
)lua";

// A file that runs itself, then sorts through C: it nests its own runs.
constexpr const char* kRunsItselfScript =
    "dofile(\"input.lua\")\nlocal t = {}\nt[1] = table.sort\nt[2] = t\ntable.sort(t, table.sort)\n";

class HostedScriptsTest : public HostedSessionTest {
protected:
    void SetUp() override
    {
        fs::create_directories(folder() / "Scripts");
        write("probe.lua", kProbeScript);
        write("input.lua", kRunsItselfScript);
        ASSERT_NO_FATAL_FAILURE(startSession(hostedGame(), true));
        m_directories.addPathVariable(kModVariable, folder().string());
    }
    void TearDown() override { endSession(); }

    fs::path folder() const { return fs::path(m_folder.path()); }
    void write(const std::string& name, const char* text) { std::ofstream(folder() / "Scripts" / name) << text; }

    // A part on its own dynamic body at height z, run by the mod's script file; whether the
    // script's class was loaded.
    bool scriptedPart(std::uint32_t id, float z, const std::string& file, const std::string& className)
    {
        auto body = m_registry->createDynamicBody(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, z)), 0);
        auto shape = std::make_shared<BoxShape>(Uuid::generateRandom(), 0xFF0000FFu, Vec3i{1, 1, 1}, 500.0f, false);
        auto part = m_registry->createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, shape);
        m_registry->attachShapeToBody(part, body, true);
        auto controller = std::make_shared<ScriptController>(id);
        controller->setSelf(controller);
        Json::Value definition;
        definition["filename"] = std::string(kModVariable) + "/Scripts/" + file;
        definition["classname"] = className;
        const bool loaded = controller->loadDefinition(definition);
        part->setController(controller);
        m_registry->addController(controller);
        return loaded;
    }

    testsupport::TempFolder m_folder;
};

TEST_F(HostedScriptsTest, APartsScriptReadsAndPushesItsFallingBodyEveryTick)
{
    // A heap of blocks falling and tumbling keeps the world's chore stepping while the script runs.
    Uuid block;
    for (const Uuid& uuid : m_session->shapeManager()->getShapeUuids()) {
        if (m_session->shapeManager()->isBlock(uuid)) {
            block = uuid;
            break;
        }
    }
    ASSERT_FALSE(block.isNil());
    for (int i = 0; i < 64; ++i) {
        auto body = m_registry->createDynamicBody(
            btTransform(btQuaternion(btVector3(1, 1, 0).normalized(), 0.1f * float(i)),
                        btVector3(float(i % 4) * 0.3f + 3.0f, float(i / 16) * 0.3f, 1.0f + 0.3f * float(i % 16))),
            0);
        auto shape = m_session->shapeManager()->createBlockShape(block, 0xFFFFFFFFu, {1, 1, 1});
        m_registry->attachShapeToBody(m_registry->createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, shape), body, true);
    }
    ASSERT_TRUE(scriptedPart(7001, 20.0f, "probe.lua", "Probe")) << m_console.dump();
    runFrames(30);
    const auto told = managertest::printed(m_console, "probe ");
    ASSERT_GE(told.size(), 20u) << m_console.dump();
    // It fell: each tick the script sees the last tick's position, lower than the one before.
    EXPECT_LT(std::stof(told.back()), std::stof(told.front()));
    EXPECT_EQ(told.back().substr(told.back().find(' ')), " true");
}

TEST_F(HostedScriptsTest, APartWhoseScriptRunsItselfFailsItsLoadAndTheOthersRun)
{
    EXPECT_FALSE(scriptedPart(7002, 5.0f, "input.lua", "Input"));
    EXPECT_GT(m_console.count("script 'Scripts/input.lua' runs files nested more than 32 deep"), 0)
        << m_console.dump();
    EXPECT_FALSE(m_console.contains("stack overflow"));
    ASSERT_TRUE(scriptedPart(7003, 20.0f, "probe.lua", "Probe"));
    runFrames(5);
    EXPECT_FALSE(managertest::printed(m_console, "probe ").empty()) << m_console.dump();
}

}  // namespace
