// Container transactions (163) from clients: a chest's container is theirs to use only within
// reach, and in survival no record may make items out of nothing, whatever the client built.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"

using namespace requesttest;

namespace {

const Uuid kChest = uuidFromString("52000000-0000-4000-8000-0000000000c1");

// A chest on a block beside Alice (Bob stands 4 units away, Far 40).
struct ChestWorld {
    explicit ChestWorld(bool survival) : w(survival)
    {
        EXPECT_TRUE(w.shapes.parsePartList(
            shapetest::json(R"({"partList":[
                {"uuid":"52000000-0000-4000-8000-0000000000c1","renderable":{},"box":{"x":1,"y":1,"z":1},"chest":{"size":4}}]})"),
            0))
            << w.shapes.getLastError();
        // In survival the builder spends its own items.
        if (survival) {
            w.give(kAlice, kBlock, 1);
            w.give(kAlice, kChest, 1);
        }
        EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}), kAlice));
        const auto body = w.bodies().at(0);
        EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::part(kChest, body->getId(), {0, 0, 5}), kAlice));
        w.frame();
        chest = w.findShape(kChest)->getController()->getContainer();
    }
    std::int32_t chestId() const { return chest->getId(); }
    std::int32_t inventoryId(std::uint64_t user) { return w.senders[user].inventoryId; }

    RequestWorld w;
    std::shared_ptr<Container2> chest;
};

TransactionRecord itemRecord(std::uint8_t kind, std::int32_t container, std::uint16_t slot, std::uint16_t quantity)
{
    TransactionRecord r;
    r.type = kind;
    r.a.item = kBlock;
    r.a.quantity = -1;  // instance id
    r.a.firstIndex = quantity;
    r.a.slotIndex = slot;
    r.a.containerId = static_cast<std::uint32_t>(container);
    r.b.quantity = -1;
    r.flag = true;
    return r;
}

TEST(ContainerRequests, AChestWithinReachTakesItemsAndGivesThemBack)
{
    ChestWorld c(true);
    ASSERT_TRUE(c.chest);
    c.w.give(kAlice, kBlock, 10);
    c.w.give(kFar, kBlock, 10);
    const auto move = [&](std::uint64_t user, std::int32_t from, std::int32_t to, std::uint16_t slot, std::uint16_t count) {
        // Remove from the sender's cell, add to the receiver's (kinds 5 and 4), as a drop sends it.
        return c.w.requests->handleTransactions({itemRecord(5, from, 0, count), itemRecord(4, to, slot, count)}, user);
    };
    EXPECT_TRUE(move(kAlice, c.inventoryId(kAlice), c.chestId(), 2, 6));
    ItemData block;
    block.uuid = kBlock;
    EXPECT_EQ(c.chest->countItem(block), 6);
    EXPECT_EQ(c.w.itemsOf(kAlice, kBlock), 4);
    EXPECT_TRUE(c.w.requests->handleTransactions({itemRecord(5, c.chestId(), 2, 2), itemRecord(2, c.inventoryId(kAlice), 0, 2)},
                                                 kAlice));
    EXPECT_EQ(c.chest->countItem(block), 4);
    EXPECT_EQ(c.w.itemsOf(kAlice, kBlock), 6);

    // Refused, and nothing changes: a chest out of reach, items out of nothing, another
    // player's inventory, a container that is nobody's.
    const struct {
        const char* what;
        std::uint64_t user;
        std::vector<TransactionRecord> records;
    } refused[] = {
        {"the chest is out of reach", kFar, {itemRecord(5, c.inventoryId(kFar), 0, 1), itemRecord(4, c.chestId(), 0, 1)}},
        {"items made from nothing", kAlice, {itemRecord(4, c.chestId(), 1, 50)}},
        {"more taken out than put in", kAlice, {itemRecord(5, c.chestId(), 2, 1), itemRecord(2, c.inventoryId(kAlice), 0, 3)}},
        {"another player's inventory", kAlice, {itemRecord(5, c.inventoryId(kFar), 0, 1), itemRecord(4, c.chestId(), 0, 1)}},
        {"a container of no chest", kAlice, {itemRecord(5, 99999, 0, 1), itemRecord(2, c.inventoryId(kAlice), 0, 1)}},
        {"a player without a character", kStranger, {itemRecord(5, c.chestId(), 2, 1)}},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(c.w.requests->handleTransactions(r.records, r.user)) << r.what;
        EXPECT_EQ(c.chest->countItem(block), 4) << r.what;
        EXPECT_EQ(c.w.itemsOf(kAlice, kBlock), 6) << r.what;
        EXPECT_EQ(c.w.itemsOf(kFar, kBlock), 10) << r.what;
    }
}

TEST(ContainerRequests, OutsideSurvivalTheHostGrantsItemsButStillChecksReach)
{
    ChestWorld c(false);
    ASSERT_TRUE(c.chest);
    ItemData block;
    block.uuid = kBlock;
    EXPECT_TRUE(c.w.requests->handleTransactions({itemRecord(4, c.chestId(), 1, 50)}, kAlice));
    EXPECT_EQ(c.chest->countItem(block), 50);
    EXPECT_FALSE(c.w.requests->handleTransactions({itemRecord(4, c.chestId(), 1, 50)}, kFar));
    EXPECT_EQ(c.chest->countItem(block), 50);
}

}  // namespace
