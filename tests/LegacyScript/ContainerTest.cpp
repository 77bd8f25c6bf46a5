// The older item container's trial operations.
#include <gtest/gtest.h>

#include "editor/legacyscript/Container.h"
#include "support/TestSupport.h"

namespace {

// The second field is part of an item's identity: the totals check in the last test leaves out a
// slot that has kBlock's uuid but 3 in this place.
const ContainerItem kBlock{uuidFromString("a6c6ce30-dd47-4587-b475-085d55c6a3b4"), -1};
const ContainerItem kTool{uuidFromString("ed185725-ea12-43fc-9cd7-4295d0dbf88b"), -1};
const ContainerItem kStone{uuidFromString("0603b36e-0bdb-4828-b90c-ff19abcdfe34"), -1};
const ContainerItem kEmpty{};

// Handed to the container as its stack limit per uuid: 100 for kBlock and kStone, 1 for kTool and
// for any other uuid, the empty item's included.
std::int32_t maxStack(const Uuid& uuid)
{
    if (uuid == kTool.uuid)
        return 1;
    return uuid == kBlock.uuid || uuid == kStone.uuid ? 100 : 1;
}

// The tests read results back through trial(), so the trial list is filled from the slots before
// the container is handed out.
Container make(std::vector<ContainerSlot> slots, std::int32_t id = 1)
{
    Container container(id, std::move(slots), maxStack);
    container.prepareTrial();
    return container;
}

// Reads the trial list, not the primary one, and keeps the slot order; an empty slot shows up as
// 0.
std::vector<std::int32_t> quantities(const Container& container)
{
    std::vector<std::int32_t> out;
    for (const ContainerSlot& slot : container.trial().slots)
        out.push_back(slot.quantity);
    return out;
}

TEST(Container, CollectTopsUpStacksThenFillsEmptySlots)
{
    // remaining is what did not fit. For "onto a stack of 90", 10 of the 30 blocks bring slot 1 to
    // 100 and the other 20 go to slot 2, although the stone in slot 0 comes first; nothing is left
    // over.
    const struct {
        const char* name;
        std::vector<ContainerSlot> slots;
        ContainerItem item;
        std::int32_t quantity;
        std::int32_t remaining;
        std::vector<std::int32_t> after;
    } cases[] = {
        {"two empty slots", {{}, {}}, kBlock, 150, 0, {100, 50}},
        {"one empty slot", {{}}, kBlock, 150, 50, {100}},
        {"onto a stack of 90", {{kStone, 5}, {kBlock, 90}, {}}, kBlock, 30, 0, {5, 100, 20}},
        {"a tool per slot", {{}, {}, {}}, kTool, 2, 0, {1, 1, 0}},
        {"exactly fills the stack", {{kBlock, 90}, {}}, kBlock, 10, 0, {100, 0}},
        {"nothing to collect", {{}, {}}, kBlock, 0, 0, {0, 0}},
        {"no room", {{kStone, 100}}, kBlock, 7, 7, {100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Container container = make(c.slots);
        EXPECT_EQ(container.collect(c.item, c.quantity), c.remaining);
        EXPECT_EQ(quantities(container), c.after);
    }
    // Once nothing remains, an empty slot stays the empty item.
    Container container = make({{kBlock, 90}, {}});
    // The 10 blocks fit exactly into slot 0. Comparing the whole of slot 1 catches a kBlock
    // written there with quantity 0, which a check of quantities alone would miss.
    container.collect(kBlock, 10);
    EXPECT_EQ(container.trial().slots[1], ContainerSlot{});
    // The primary list is never written: the next trial starts from it again.
    container.prepareTrial();
    EXPECT_EQ(quantities(container), (std::vector<std::int32_t>{90, 0}));
}

TEST(Container, SpendEmptiesTheSlotsItTakesFrom)
{
    // The emptied slot is compared with a default slot, so the item must be cleared along with the
    // quantity.
    Container exact = make({{kBlock, 5}, {kStone, 3}});
    EXPECT_EQ(exact.spend(kBlock, 5), 0);
    EXPECT_EQ(exact.trial().slots[0], ContainerSlot{});
    EXPECT_EQ(exact.trial().slots[1], (ContainerSlot{kStone, 3}));

    // Slots 0 and 2 give 5 + 4 = 9 of the 12 asked for, and the missing 3 are returned. What could
    // be taken stays taken.
    Container shortfall = make({{kBlock, 5}, {kStone, 3}, {kBlock, 4}});
    EXPECT_EQ(shortfall.spend(kBlock, 12), 3);
    EXPECT_EQ(shortfall.trial().slots[0], ContainerSlot{});
    EXPECT_EQ(shortfall.trial().slots[2], ContainerSlot{});

    Container part = make({{kBlock, 5}});
    EXPECT_EQ(part.spend(kBlock, 2), 0);
    EXPECT_EQ(part.trial().slots[0], (ContainerSlot{kBlock, 3}));
}

TEST(Container, MoveCases)
{
    // A quantity of -1 moves the whole stack. Merging 30 onto 90 has room for 10, which leaves 20
    // and 100; with allOrNothing the same move is refused and both slots keep their contents.
    const struct {
        const char* name;
        std::vector<ContainerSlot> slots;
        std::int32_t from, to, quantity;
        bool allOrNothing;
        bool moved;
        std::vector<ContainerSlot> after;
    } cases[] = {
        {"whole stack into an empty slot", {{kBlock, 30}, {}}, 0, 1, -1, false, true, {{}, {kBlock, 30}}},
        {"whole stack swaps with another item", {{kBlock, 30}, {kStone, 7}}, 0, 1, -1, false, true,
         {{kStone, 7}, {kBlock, 30}}},
        {"part of a stack into an empty slot", {{kBlock, 30}, {}}, 0, 1, 10, false, true,
         {{kBlock, 20}, {kBlock, 10}}},
        {"part of a stack onto another item", {{kBlock, 30}, {kStone, 7}}, 0, 1, 10, false, false,
         {{kBlock, 30}, {kStone, 7}}},
        {"merge within room", {{kBlock, 30}, {kBlock, 50}}, 0, 1, -1, false, true, {{}, {kBlock, 80}}},
        {"merge beyond room moves what fits", {{kBlock, 30}, {kBlock, 90}}, 0, 1, 30, false, true,
         {{kBlock, 20}, {kBlock, 100}}},
        {"merge beyond room, all or nothing", {{kBlock, 30}, {kBlock, 90}}, 0, 1, 30, true, false,
         {{kBlock, 30}, {kBlock, 90}}},
        {"onto itself", {{kBlock, 30}, {}}, 0, 0, -1, false, false, {{kBlock, 30}, {}}},
        {"more than the stack", {{kBlock, 30}, {}}, 0, 1, 31, false, false, {{kBlock, 30}, {}}},
        {"nothing to move", {{}, {}}, 0, 1, -1, false, false, {{}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Container container = make(c.slots);
        // Copies of what the slots hold now, so the check of the caller's view passes and each
        // case turns on its quantity, room or slots.
        const ContainerItem sender = container.getItem(c.from).item;
        const ContainerItem receiver = container.getItem(c.to).item;
        EXPECT_EQ(container.move(c.from, c.to, sender, receiver, c.quantity, c.allOrNothing, container), c.moved);
        // Compared for refused moves too, which must leave the slots untouched.
        EXPECT_EQ(container.trial().slots, c.after);
    }
}

TEST(Container, MoveBetweenContainersAndRefusedSlots)
{
    // Record mode collects the assertion texts, so the out-of-range calls below can be checked by
    // the text they report.
    testsupport::RecordingConsole console(testsupport::AssertMode::Record);
    Container a = make({{kBlock, 30}}, 1);
    Container b = make({{}}, 2);
    // The same slot index of another container is another slot.
    EXPECT_TRUE(a.move(0, 0, kBlock, kEmpty, -1, false, b));
    EXPECT_EQ(a.trial().slots[0], ContainerSlot{});
    EXPECT_EQ(b.trial().slots[0], (ContainerSlot{kBlock, 30}));
    // The slots must still hold what the caller saw.
    a.prepareTrial();
    // Both trials go back to their primary lists, which undoes the successful move: a holds the 30
    // blocks again and b is empty.
    b.prepareTrial();
    // Slot 0 holds blocks, not stone. A stale view is an ordinary refusal and reports no
    // assertion, unlike the bad indices that follow.
    EXPECT_FALSE(a.move(0, 0, kStone, kEmpty, -1, false, b));
    EXPECT_TRUE(console.asserts.empty());

    EXPECT_FALSE(a.move(0, 1, kBlock, kEmpty, -1, false, b));
    EXPECT_FALSE(a.move(-1, 0, kEmpty, kEmpty, 1, false, b));
    EXPECT_EQ(console.asserts, (std::vector<std::string>{"receiver->isWithin( receiverSlot )", "isWithin( senderSlot )"}));

    console.asserts.clear();
    EXPECT_FALSE(a.setSlot(-1, kBlock, 1, false));
    EXPECT_FALSE(a.setSlot(1, kBlock, 1, false));
    // 101 is over the stack limit of 100. This and the negative quantity are refused without an
    // assertion, so the two recorded texts come from slots -1 and 1.
    EXPECT_FALSE(a.setSlot(0, kBlock, 101, false));
    EXPECT_FALSE(a.setSlot(0, kBlock, -1, false));
    EXPECT_TRUE(a.setSlot(0, kBlock, 0, true));
    EXPECT_EQ(a.trial().slots[0], ContainerSlot{});
    EXPECT_EQ(console.asserts, (std::vector<std::string>{"isWithin( slot )", "isWithin( slot )"}));

    // Reading outside the slots gives quantity 0 and the shared empty slot; comparing addresses
    // shows that it is that very object.
    EXPECT_EQ(a.getQuantity(5), 0);
    EXPECT_EQ(&a.getItem(-3), &Container::emptySlot());
    // 30 + 5 = 35: the stone and the 9 items with a different second field are not counted.
    Container totals = make({{kBlock, 30}, {kStone, 2}, {kBlock, 5}, {{kBlock.uuid, 3}, 9}});
    EXPECT_EQ(totals.getTotalQuantity(kBlock), 35);
}

}  // namespace
