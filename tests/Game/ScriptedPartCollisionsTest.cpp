// Scripted parts hearing their collisions on the host: real bodies in a real physics world, the
// contacts recorded by the audio manager's capture and handed on at the synchronisation, and a
// script printing what its server_onCollision was told.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Audio/CollisionContacts.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Physics/Physics.h"
#include "game/Services/GameAudioManager.h"
#include "platform/audio/AudioDevice.h"

namespace {

constexpr const char* kBumperScript = R"lua(
Bumper = class()
local function whole(v)
  return string.format("%d %d %d", math.floor(v.x + 0.5), math.floor(v.y + 0.5), math.floor(v.z + 0.5))
end
function Bumper.server_onCollision(self, other, position, own, theirs, normal)
  print("hit", self.interactable.id, other and other.id or "nothing", whole(own), "|", whole(theirs), "|", whole(normal))
end
)lua";

// A host with the session's audio manager capturing contacts, the script manager and one world.
class ScriptedPartCollisions : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.write("Scripts/bumper.lua", kBumperScript);
        host = files.make(true);
        host->setCurrentWorld(0);
        g_vorlixLuaManager = host.get();
        audio = std::make_unique<GameAudioManager>(std::make_unique<platform::audio::SilentAudioDevice>(),
                                                   files.root().string());
        audio->initialize();
        audio->createCollisionAudio();
        physics.m_pBase = &session.physics();
        physics.initCollisionWorld();
    }
    void TearDown() override
    {
        audio->destroyCollisionAudio();
        g_vorlixLuaManager = nullptr;
    }

    // A one-part body whose part runs the script, moving at `velocity` with no damping or sleep;
    // a floating one has no gravity either, so the speed at the contact is the speed it was given.
    std::shared_ptr<ChildShape> bumper(std::uint32_t id, const btVector3& position, const btVector3& velocity,
                                       bool floating = true)
    {
        auto body = session.registry->createDynamicBody(registrytest::at(position.x(), position.y(), position.z()), 0);
        auto part = session.part({0, 0, 0}, {1, 1, 1});
        session.registry->attachShapeToBody(part, body, true);
        auto controller = std::make_shared<ScriptController>(id);
        controller->setSelf(controller);
        Json::Value definition;
        definition["filename"] = "$GAME_DATA/Scripts/bumper.lua";
        definition["classname"] = "Bumper";
        EXPECT_TRUE(controller->loadDefinition(definition));
        part->setController(controller);
        session.registry->addController(controller);
        frame();  // the body gets its physics, the script its instance
        btRigidBody& rigid = rigidOf(part);
        if (floating) {
            rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rigid.setGravity(btVector3(0, 0, 0));
        }
        rigid.setDamping(0.0f, 0.0f);
        rigid.setActivationState(DISABLE_DEACTIVATION);
        rigid.setLinearVelocity(velocity);
        return part;
    }

    btRigidBody& rigidOf(const std::shared_ptr<ChildShape>& part) const
    {
        return *session.registry->getBodyProxy(part->getParentBody()->getId())->getRigidBody();
    }

    void frame()
    {
        session.runFrames(1);
        audio->update();
        host->update(0.0f);
    }

    std::vector<std::string> hits() const { return managertest::printed(session.log, "hit "); }

    managertest::ManagerWorld files;
    NetObjManager netObjects;  // this process is the server
    MemoryScriptBlobStore store{true};
    registrytest::ServerSession session;
    Physics physics;
    std::unique_ptr<LuaManager> host;
    std::unique_ptr<GameAudioManager> audio;
};

TEST_F(ScriptedPartCollisions, APartTouchingTheGroundFastEnoughIsTold)
{
    // A part falling onto the ground, or pushed along it every tick, at a speed. The ground is
    // nothing a script can hold; it stands still and pushes the part up.
    struct Case {
        const char* name;
        btVector3 velocity;
        bool pushed;
        std::uint32_t part;
        const char* first;  // the first record, or none
    };
    const Case cases[] = {
        {"falling at 3", {0, 0, -3}, false, 41, "41 nothing 0 0 -3 | 0 0 0 | 0 0 1"},
        {"pushed at 0.9", {0.9f, 0, 0}, true, 42, nullptr},
        {"pushed at 1.2", {1.2f, 0, 0}, true, 43, "43 nothing 1 0 0 | 0 0 0 | 0 0 1"},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.log.clear();
        // A pushed part starts a hair above the ground's surface. Dragged along with the ground's
        // grip on its bottom face it would tip over and tumble, and its corners would move faster
        // than the push: it is kept from turning, so the speed at the contact is the push's.
        const auto part = bumper(c.part, btVector3(x += 10.0f, 0, (c.pushed ? 0.01f : 0.4f) + registrytest::kGroundSurface),
                                 c.velocity, !c.pushed);
        for (int i = 0; i < 40; ++i) {
            if (c.pushed) {
                rigidOf(part).setLinearVelocity(c.velocity);
                rigidOf(part).setAngularVelocity(btVector3(0, 0, 0));
            }
            frame();
        }
        std::vector<std::string> told;
        for (const std::string& line : hits())
            if (line.rfind(std::to_string(c.part) + " ", 0) == 0) told.push_back(line);
        if (c.first) {
            ASSERT_FALSE(told.empty());
            EXPECT_EQ(told.front(), c.first);
        } else {
            EXPECT_EQ(told, std::vector<std::string>{});
        }
    }
}

TEST_F(ScriptedPartCollisions, PartsOfTwoCreationsEachLearnTheOther)
{
    auto left = bumper(51, btVector3(0, 0, 2), btVector3(3, 0, 0));
    auto right = bumper(52, btVector3(1, 0, 2), btVector3(0, 0, 0));
    for (int i = 0; i < 20; ++i) frame();
    const auto told = hits();
    ASSERT_FALSE(told.empty());
    // The first touch: each is told of the other's part, with its own velocity first and the one
    // normal of the pair, from the right part towards the left one.
    ASSERT_GE(told.size(), 2u);
    const std::vector<std::string> first(told.begin(), told.begin() + 2);
    EXPECT_THAT(first, ::testing::UnorderedElementsAre(
                           "51 " + std::to_string(right->getId()) + " 3 0 0 | 0 0 0 | -1 0 0",
                           "52 " + std::to_string(left->getId()) + " 0 0 0 | 3 0 0 | -1 0 0"));
}

}  // namespace
