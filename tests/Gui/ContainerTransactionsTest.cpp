// The records a drag or a Shift-click in the container window sends, by game mode: a chest (7)
// beside the player's inventory (3).
#include "game/Gui/ContainerTransactions.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace containerdrag;

namespace {

constexpr std::int32_t kChest = 7;
constexpr std::int32_t kInventory = 3;
// Both ids are non-nil and differ, because cell() reads a nil id as an empty cell and the cases
// need one item to be another kind than the other.
const Uuid kWood = uuidFromString("51000000-0000-4000-8000-000000000001");
const Uuid kStone = uuidFromString("51000000-0000-4000-8000-000000000002");

// A record as "<kind> c<container>:s<slot> q<quantity>" per named operand; swaps name both ends.
std::string describe(const std::vector<TransactionRecord>& records)
{
    std::ostringstream out;
    for (const TransactionRecord& r : records) {
        // The separator goes before every record but the first, so an empty vector gives "", which
        // is what the case of a drop onto its own cell expects.
        if (!out.str().empty()) out << ", ";
        // A swap carries two full ends and no amount, so it skips the quantity, flag and
        // empty-operand checks that the one-ended kinds below go through.
        if (r.type == 1) {
            out << "swap c" << r.a.containerId << ":s" << r.a.slotIndex << " c" << r.b.containerId << ":s" << r.b.slotIndex;
            continue;
        }
        // A type outside the known four prints "?", so the string comparison fails with a readable
        // text.
        const char* kind = r.type == 5 ? "remove" : r.type == 4 ? "add-to-slot" : r.type == 2 ? "add" : "?";
        // The amount is read from firstIndex of the first operand, where these records carry it:
        // 40 dragged out of 60 shows as q40, not q60.
        out << kind << " c" << r.a.containerId << ":s" << r.a.slotIndex << " q" << r.a.firstIndex;
        // These checks run inside the helper, so every test that describes a one-ended record also
        // checks its flag and its unused operand.
        EXPECT_TRUE(r.flag) << kind;
        EXPECT_EQ(r.b.quantity, -1) << "the unused operand is the empty item";
    }
    return out.str();
}

// With the default nil id the item becomes {nil, -1, 0}, an empty cell; a real id gets 0 in the
// middle field. cell(kInventory, 4) is therefore empty slot 4 of container 3.
DragEnd cell(std::int32_t container, std::int32_t slot, const Uuid& uuid = Uuid{}, std::int32_t quantity = 0)
{
    return {container, slot, {uuid, uuid.isNil() ? -1 : 0, quantity}};
}

TEST(ContainerTransactions, DropRecordsPerMode)
{
    const struct {
        const char* what;
        bool survival;
        DragEnd from, to;
        // The dragged amount is separate from the stack in `from`: the second case drags 40 of 60,
        // and 50 + 40 = 90 fits the limit of 100, while the first case's 50 + 60 = 110 does not.
        std::int32_t quantity;
        const char* records;
    } cases[] = {
        {"60 onto 50 of the same over a limit of 100 swaps", true, cell(kChest, 0, kWood, 60), cell(kInventory, 2, kWood, 50),
         60, "swap c7:s0 c3:s2"},
        {"40 onto 50 of the same moves", true, cell(kChest, 0, kWood, 60), cell(kInventory, 2, kWood, 50), 40,
         "remove c7:s0 q40, add-to-slot c3:s2 q40"},
        {"onto another item swaps", true, cell(kChest, 0, kWood, 5), cell(kChest, 1, kStone, 5), 5, "swap c7:s0 c7:s1"},
        {"onto its own cell nothing", true, cell(kChest, 4, kWood, 5), cell(kChest, 4, kWood, 5), 5, ""},
        {"onto the same slot of the other container moves", true, cell(kChest, 4, kWood, 5), cell(kInventory, 4), 5,
         "remove c7:s4 q5, add-to-slot c3:s4 q5"},
        {"outside any cell asks to add to slot 0xFFFF", true, cell(kChest, 1, kWood, 5), cell(kChest, kNoSlot), 5,
         "remove c7:s1 q5, add-to-slot c7:s65535 q5"},
        {"creative, inventory into the chest only adds", false, cell(kInventory, 0, kWood, 1), cell(kChest, 3), 1,
         "add-to-slot c7:s3 q1"},
        {"creative, chest into the inventory only removes", false, cell(kChest, 3, kWood, 9), cell(kInventory, 0), 9,
         "remove c7:s3 q9"},
        {"creative, within the chest onto an empty cell moves", false, cell(kChest, 3, kWood, 9), cell(kChest, 5), 9,
         "remove c7:s3 q9, add-to-slot c7:s5 q9"},
        {"creative, another item in the chest swaps", false, cell(kChest, 3, kWood, 9), cell(kChest, 5, kStone, 2), 9,
         "swap c7:s3 c7:s5"},
        {"creative, another item from the inventory replaces it", false, cell(kInventory, 0, kWood, 1),
         cell(kChest, 5, kStone, 2), 1, "add-to-slot c7:s5 q1"},
    };
    // 100 is the stack limit, and kInventory tells dropRecords which container is the player's
    // own; in creative that decides which half of a move is left out.
    for (const auto& c : cases)
        EXPECT_EQ(describe(dropRecords(c.survival, c.from, c.to, c.quantity, 100, kInventory)), c.records) << c.what;
}

// In survival button 0 takes the whole stack, button 1 a single item and button 2 half rounded up,
// so 5 gives 3 and 1 gives 1. In creative buttons 1 and 2 take the whole stack too.
TEST(ContainerTransactions, ButtonsTakeTheirShare)
{
    const struct {
        std::int32_t quantity, button;
        bool survival;
        std::int32_t taken;
    } cases[] = {{5, 0, true, 5}, {5, 1, true, 1}, {5, 2, true, 3}, {1, 2, true, 1}, {5, 1, false, 5}, {5, 2, false, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(dragQuantity(c.quantity, c.button, c.survival), c.taken)
            << c.quantity << " with button " << c.button << (c.survival ? " in survival" : "");
}

TEST(ContainerTransactions, ShiftClickRecordsPerMode)
{
    const DragEnd chestCell = cell(kChest, 2, kWood, 8);
    const DragEnd inventoryCell = cell(kInventory, 6, kWood, 8);
    // Survival, right button: one moves, placed by the server.
    EXPECT_EQ(describe(quickTransferRecords(true, chestCell, kInventory, quickTransferQuantity(8, 1, true, false), kInventory)),
              "remove c7:s2 q1, add c3:s0 q1");
    // The last argument of quickTransferQuantity is true when the stack lies in the player's
    // inventory. Button 2 halves 8 to 4; the plain "add" shows slot 0 because no particular slot
    // is asked for.
    EXPECT_EQ(describe(quickTransferRecords(true, inventoryCell, kChest, quickTransferQuantity(8, 2, true, true), kInventory)),
              "remove c3:s6 q4, add c7:s0 q4");
    // Creative: the inventory gives whole stacks without losing them, and takes without keeping.
    EXPECT_EQ(quickTransferQuantity(8, 1, false, true), 8);
    EXPECT_EQ(describe(quickTransferRecords(false, inventoryCell, kChest, 8, kInventory)), "add c7:s0 q8");
    // The button counts again when creative takes from the chest: button 1 asks for 1 of 8, where
    // the same button on the inventory's stack gave all 8.
    EXPECT_EQ(describe(quickTransferRecords(false, chestCell, kInventory, quickTransferQuantity(8, 1, false, false), kInventory)),
              "remove c7:s2 q1");
}

}  // namespace
