// Client states of interactable parts as the host reads them from message 169: only a player who
// may use the part changes it, every field stays within its kind's range, and a message is read
// no further than its first refused entry.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Interactables/LightController.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/Interactables/SensorController.h"
#include "VorlixCommon/Interactables/TimerController.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"

using namespace requesttest;

namespace {

const Uuid kSensor = uuidFromString("53000000-0000-4000-8000-000000000001");
const Uuid kTimer = uuidFromString("53000000-0000-4000-8000-000000000002");
const Uuid kSeat = uuidFromString("53000000-0000-4000-8000-000000000003");

// A beam with a spot light, a sensor, a timer and a seat on it.
struct PartsOnABeam {
    explicit PartsOnABeam(RequestWorld& w)
    {
        EXPECT_TRUE(w.shapes.parsePartList(shapetest::json(R"({"partList":[
            {"uuid":"53000000-0000-4000-8000-000000000001","renderable":{},"box":{"x":1,"y":1,"z":1},"sensor":{}},
            {"uuid":"53000000-0000-4000-8000-000000000002","renderable":{},"box":{"x":1,"y":1,"z":1},"timer":{}},
            {"uuid":"53000000-0000-4000-8000-000000000003","renderable":{},"box":{"x":1,"y":1,"z":1},"seat":{}}]})"),
                                          0))
            << w.shapes.getLastError();
        EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {4, 1, 1}), kAlice));
        const std::int32_t body = w.bodies().at(0)->getId();
        const Uuid parts[] = {kLight, kSensor, kTimer, kSeat};
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::part(parts[x], body, {x, 0, 5}), kAlice));
        light = std::dynamic_pointer_cast<LightController>(w.findShape(kLight)->getController());
        sensor = std::dynamic_pointer_cast<SensorController>(w.findShape(kSensor)->getController());
        timer = std::dynamic_pointer_cast<TimerController>(w.findShape(kTimer)->getController());
        seat = std::dynamic_pointer_cast<SeatController>(w.findShape(kSeat)->getController());
    }
    static std::uint32_t idOf(const std::shared_ptr<ControllerBase>& c) { return static_cast<std::uint32_t>(c->getId()); }

    std::shared_ptr<LightController> light;
    std::shared_ptr<SensorController> sensor;
    std::shared_ptr<TimerController> timer;
    std::shared_ptr<SeatController> seat;
};

// The message after its id byte, as the server's dispatch hands it on: the first controller id
// is read, the rest follows.
struct Action {
    BitStream stream;
    std::uint32_t first = 0;
    bool started = false;
    Action& id(std::uint32_t controllerId)
    {
        if (!started)
            first = controllerId;
        else
            stream.write(controllerId);
        started = true;
        return *this;
    }
    template <typename T>
    Action& field(T value)
    {
        stream.write(value);
        return *this;
    }
    Action& sensor(std::uint8_t range)
    {
        return field(std::uint32_t(range) << 24 | 0x0000FFu).field(true).field(false).field(false);
    }
};

void send(RequestWorld& w, Action& a, std::uint64_t user)
{
    BitStream in(a.stream.getData(), a.stream.getNumberOfBytesUsed());
    w.requests->handleControllerActions(a.first, in, user);
}

TEST(ControllerActionRequests, FieldsAreKeptWithinEachKindsRange)
{
    RequestWorld w;
    PartsOnABeam p(w);
    ASSERT_TRUE(p.light && p.sensor && p.timer && p.seat);
    struct Case {
        const char* what;
        std::uint8_t luminance, range, seconds, ticks;
        std::uint8_t wantLuminance, wantRange, wantSeconds, wantTicks;
    };
    const Case cases[] = {
        {"in range", 40, 7, 12, 30, 40, 7, 12, 30},
        {"the top of each range", 100, 20, 59, 40, 100, 20, 59, 40},
        {"past the top", 250, 21, 255, 41, 100, 20, 59, 40},
        {"a sensor range of 0", 0, 0, 0, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Action a;
        a.id(p.idOf(p.light)).field(c.luminance);
        a.id(p.idOf(p.sensor)).sensor(c.range);
        a.id(p.idOf(p.timer)).field(c.seconds).field(c.ticks);
        send(w, a, kAlice);
        EXPECT_EQ(p.light->getLuminance(), c.wantLuminance);
        EXPECT_EQ(p.sensor->getSettings().range, c.wantRange);
        EXPECT_EQ(p.timer->getSeconds(), c.wantSeconds);
        EXPECT_EQ(p.timer->getTicks(), c.wantTicks);
    }
}

TEST(ControllerActionRequests, ReadingStopsAtTheFirstUnknownOrRefusedEntry)
{
    RequestWorld w;
    PartsOnABeam p(w);
    ASSERT_TRUE(p.light && p.timer);
    // The unknown part's state has no length: what follows it would be read as the wrong fields.
    Action a;
    a.id(p.idOf(p.light)).field(std::uint8_t(30));
    a.id(424242).field(std::uint8_t(5)).field(std::uint8_t(5));
    a.id(p.idOf(p.light)).field(std::uint8_t(70));
    send(w, a, kAlice);
    EXPECT_EQ(p.light->getLuminance(), 30) << "the entry after the unknown id is not applied";

    // Players without a character or out of reach change nothing, and nothing after them.
    for (const std::uint64_t user : {kStranger, kFar, std::uint64_t(0x404)}) {
        SCOPED_TRACE(user);
        Action far;
        far.id(p.idOf(p.light)).field(std::uint8_t(90));
        far.id(p.idOf(p.timer)).field(std::uint8_t(9)).field(std::uint8_t(9));
        send(w, far, user);
        EXPECT_EQ(p.light->getLuminance(), 30);
        EXPECT_NE(p.timer->getSeconds(), 9);
    }
}

TEST(ControllerActionRequests, AnotherPlayersSeatIsNeitherTakenNorLeftForThem)
{
    RequestWorld w;
    PartsOnABeam p(w);
    ASSERT_TRUE(p.seat);
    const auto bob = w.senders[kBob].character;
    const auto alice = w.senders[kAlice].character;
    // Bob sits down through his own request.
    Action sit;
    sit.id(p.idOf(p.seat)).field(std::int32_t(bob->getId()));
    send(w, sit, kBob);
    ASSERT_EQ(p.seat->getSeatedCharacter(), bob);

    // Alice names Bob's character to stand him up, then her own to take his seat.
    for (const std::int32_t character : {bob->getId(), alice->getId()}) {
        Action steal;
        steal.id(p.idOf(p.seat)).field(character);
        send(w, steal, kAlice);
        EXPECT_EQ(p.seat->getSeatedCharacter(), bob) << "character " << character;
    }
}

}  // namespace
