#pragma once
// Building in a hosted game, as its player does: the session hosted and loaded, the player's look
// turned onto a point, clicks of the create and attack buttons, and what the world then holds.
// BuildPartsInSessionTest draws into a window, so that the parts built load their textures.
#include "Game/PlayTestSupport.h"
#include "Game/WindowedPlatform.h"

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "game/Building/BuildingTools.h"
#include "game/Player/CameraRig.h"
#include "game/Player/MyPlayer.h"

namespace {

// A plain block of the game data.
const Uuid kGameBlock = uuidFromString("737681c5-7e30-4edd-a0bd-45fcdaf2fe02");

const Uuid kGameBearing = uuidFromString("5c8146fc-11b6-4007-86d2-65cab80ea4cb");
const Uuid kGameWheel = uuidFromString("2677d76e-ac54-4b94-9a06-f09b27cff047");

// A hotbar whose selected slot holds one item: the block unless told otherwise.
class BlockInHand : public PlayerTools {
public:
    ItemData hotbarItem() const override
    {
        ItemData item;
        item.uuid = held;
        return item;
    }
    Uuid held = kGameBlock;
};

constexpr double kLookPitch = -0.77;

class BuildInSessionTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        hostAndLoad();
    }
    void hostAndLoad()
    {
        host();
        runLoad();
        ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
        ASSERT_NE(player(), nullptr);
        frames(60);
        ASSERT_TRUE(player()->getCharacter());
    }
    void frames(int count) { wholeFrames(count); }
    MyPlayer* player() const { return m_play->gameInstance()->myPlayer(); }
    // Cells of a block kind in the world the player sees.
    std::int64_t blockCells(const Uuid& kind = kGameBlock) const
    {
        std::int64_t cells = 0;
        const auto& bodies = g_vorlixGOMBase->getBodyMap();
        for (std::uint32_t i = 0; i < bodies.count(); ++i) {
            const auto& body = bodies.valueAt(i);
            if (body->wantsDestruction()) continue;
            for (const auto& shape : body->getShapes())
                if (shape->getShape()->getUuid() == kind) cells += shape->getCellBox().size.abs().volume();
        }
        return cells;
    }
    // Turns the view onto a point in the world.
    void aimAt(const btVector3& point)
    {
        const btVector3 d = point - player()->getCameraRig()->headPosition;
        double yaw = std::atan2(-d.x(), d.y());
        if (yaw < 0) yaw += 6.283185307179586;
        player()->setYaw(yaw);
        player()->setPitch(std::atan2(d.z(), std::hypot(d.x(), d.y())));
    }
    // The shapes of an item kind in the world the player sees.
    std::vector<std::shared_ptr<ChildShape>> shapesOf(const Uuid& uuid) const
    {
        std::vector<std::shared_ptr<ChildShape>> found;
        const auto& bodies = g_vorlixGOMBase->getBodyMap();
        for (std::uint32_t i = 0; i < bodies.count(); ++i) {
            const auto& body = bodies.valueAt(i);
            if (body->wantsDestruction()) continue;
            for (const auto& shape : body->getShapes())
                if (shape->getShape()->getUuid() == uuid) found.push_back(shape);
        }
        return found;
    }
    void click(EAction action, int held = 2)
    {
        player()->onActionPressed(action);
        frames(held);
        player()->onActionReleased(action);
        frames(20);
    }
};

// Parts load their textures once built: these sessions draw into a window.
class BuildPartsInSessionTest : public BuildInSessionTest {
protected:
    AppPlatform* platform() override
    {
        AppPlatform* windowed = m_windowed.open(320, 200);
        return windowed != nullptr ? windowed : BuildInSessionTest::platform();
    }
    void SetUp() override
    {
        PlayTest::SetUp();
        if (!m_windowed.sdlPlatform) VORLIX_SKIP_OUTSIDE_CI("no OpenGL window: " << m_windowed.error);
        hostAndLoad();
    }
    void TearDown() override
    {
        BuildInSessionTest::TearDown();
        m_windowed.close();
    }
    // On the given face of the top of a stack of blocks, so many on the first; a wheel that would
    // reach into the ground is refused.
    void buildAxleOnFace(const Vec3i& normal, int stacked, bool clearsGround = true);
    // A stack of so many blocks on the first, and a bearing on the given face of the top one; the
    // face's centre, and the hand, which holds the bearing.
    void buildBearingOnFace(const Vec3i& normal, int stacked, btVector3& face);
    // The wheel is turned by Q and the create button clicked right after it, `framesBetween` frames
    // later: the built wheel turns about the bearing's axis, as the turned preview shows it.
    void turnAndClick(int framesBetween);
    std::shared_ptr<BlockInHand> m_hand = std::make_shared<BlockInHand>();
    WindowedPlatform m_windowed;
};

}  // namespace
