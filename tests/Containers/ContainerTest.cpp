// Item containers: the slot rule, the save and network records, the change list, and the
// manager's transactions, which apply whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"

namespace {

// Builds a distinct id from a small tag. The first byte is set to a fixed nonzero value, so the
// result is never nil, even for tag 0, and the two ends differ, which makes a reversed byte order
// visible in the record tests.
Uuid itemUuid(std::uint8_t tag)
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    bytes[0] = 0x40;
    bytes[15] = tag;
    return Uuid(bytes);
}

// Used as item descriptions: instance -1 is the plain item, and the quantity stays 0 because the
// calls take the amount as a separate argument.
const ItemData kWood{itemUuid(1), -1, 0};
const ItemData kStone{itemUuid(2), -1, 0};

std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    return std::vector<std::uint8_t>(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed());
}

// A shape database of two blocks (stacks of 100) and one interactable part (flag 0x20, not
// in the creative inventory).
struct TwoBlocks {
    TwoBlocks()
    {
        // Both ids have to be registered, since an id the shape manager does not know stacks just
        // one to a slot.
        for (const ItemData* item : {&kWood, &kStone}) {
            ShapeEntry block;
            block.m_uuid = item->uuid;
            block.m_flags = ShapeFlag_Box | ShapeFlag_Block;
            block.m_density = 500.0f;
            shapes.addShapeEntry(block);
        }
    }
    // The folder must stay declared before the shape manager, which takes its path while being
    // constructed. The constructor body above runs after both exist.
    testsupport::TempFolder folder;
    ShapeManager shapes{folder.path()};
};

// A server session with the container manager and the two blocks.
struct ContainerSession {
    // Runs after all members are built, so the two blocks are already registered when the creative
    // inventory takes one slot for each.
    ContainerSession() { manager.initCreativeInventory(); }

    // Creates a registered container and stocks it directly, without a transaction. Results of
    // setItem are not checked, so a quantity above the limit would silently leave that slot empty.
    std::shared_ptr<Container2> filled(std::uint16_t size, std::uint16_t maximum,
                                       std::initializer_list<std::tuple<int, ItemData, int>> slots)
    {
        auto container = manager.createContainer(size, maximum);
        for (const auto& [index, item, quantity] : slots) container->setItem(index, item, quantity);
        return container;
    }
    // Takes a copy of ids and quantities that can be compared after a transaction. Instance ids
    // are left out, so a change to those alone would not show.
    static std::vector<std::pair<Uuid, int>> contents(const Container2& container)
    {
        std::vector<std::pair<Uuid, int>> out;
        for (std::uint32_t i = 0; i < container.getSize(); ++i) {
            const ItemData& item = container.getItem(static_cast<std::int32_t>(i));
            out.emplace_back(item.uuid, item.quantity);
        }
        return out;
    }

    // Members are built in this order and destroyed in reverse. The server scope has to come
    // before the manager is used, because without a server session it creates no containers.
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    testsupport::ServerScope server;
    TwoBlocks blocks;
    UniqueIdProvider ids;
    ContainerManager2 manager;
};

// Keeps the given order, which is the order in which the operations are meant to be applied.
Queue<TransactionParameter, int> queueOf(std::initializer_list<TransactionParameter> parameters)
{
    Queue<TransactionParameter, int> queue;
    for (const auto& p : parameters) queue.push(p);
    return queue;
}

// Fills just the A side of a parameter; the B side keeps its defaults, as these kinds involve one
// container. Operations must succeed unless the caller says otherwise, so a shortfall fails the
// transaction.
TransactionParameter op(TransactionKind kind, std::int32_t container, const ItemData& item, std::uint16_t quantity,
                        std::uint16_t slot = 0, bool mustSucceed = true)
{
    TransactionParameter p;
    p.kind = static_cast<std::uint8_t>(kind);
    p.containerA = container;
    p.itemA = item;
    p.quantityA = quantity;
    p.slotA = slot;
    p.mustSucceed = mustSucceed;
    return p;
}

// A swap names two slots and neither item nor quantity, because it exchanges whatever the slots
// hold.
TransactionParameter swap(std::int32_t containerA, std::uint16_t slotA, std::int32_t containerB, std::uint16_t slotB)
{
    TransactionParameter p;
    p.kind = static_cast<std::uint8_t>(TransactionKind::Swap);
    p.containerA = containerA;
    p.slotA = slotA;
    p.containerB = containerB;
    p.slotB = slotB;
    return p;
}

}  // namespace

TEST(Container2, SlotRuleAndReadsOutsideTheList)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    {
        // Without shape items any quantity is stored as given.
        Container2 loose(3);
        loose.setSize(2, 10);
        EXPECT_TRUE(loose.setItem(0, kWood, 500));
        EXPECT_EQ(loose.getQuantity(0), 500);
    }
    TwoBlocks blocks;
    Container2 container(4);
    // A size of 0 still gives one slot, so index 0 can be read.
    container.setSize(0, 10);
    EXPECT_EQ(container.getSize(), 1u);
    EXPECT_EQ(container.getItem(0), Container2::emptySlot());
    // Reading below or beyond the list gives the empty slot and no error, so callers need no range
    // check of their own for reads.
    EXPECT_EQ(container.getItem(-1), Container2::emptySlot());
    EXPECT_EQ(container.getItem(1), Container2::emptySlot());
    EXPECT_EQ(container.getQuantity(5), 0);

    container.setSize(3, 10);
    // The container's maximum of 10 is tighter than the block's stack of 100, so 10 fits and 11 is
    // refused as a whole instead of being cut to 10.
    EXPECT_TRUE(container.setItem(0, kWood, 10));
    EXPECT_FALSE(container.setItem(1, kWood, 11));
    // With three slots the valid indices are 0 to 2; writes outside are refused and change
    // nothing.
    EXPECT_FALSE(container.setItem(3, kWood, 1));
    EXPECT_FALSE(container.setItem(-1, kWood, 1));
    // The same wood with instance id 7 counts as a different item, which is why the count of plain
    // wood below stays 10 and does not become 14.
    EXPECT_TRUE(container.setItem(2, {kWood.uuid, 7, 0}, 4));
    EXPECT_EQ(container.countItem(kWood), 10);
    // Quantity 0 empties the slot whatever the item; an unknown uuid stacks one to a slot.
    EXPECT_TRUE(container.setItem(0, kStone, 0));
    EXPECT_EQ(container.getItem(0), Container2::emptySlot());
    const ItemData unknown{itemUuid(77), -1, 0};
    EXPECT_TRUE(container.setItem(0, unknown, 1));
    EXPECT_FALSE(container.setItem(0, unknown, 2));
    EXPECT_EQ(container.countItem({kWood.uuid, 7, 0}), 4);
    EXPECT_FALSE(container.isEmpty());
}

TEST(Container2, CreationRecordIsTheSaveFormAndReadsBack)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    Container2 container(9);
    container.setSize(2, 65535);
    // Each byte of the instance id and quantity is different, so any change of byte order shows up
    // in the comparison. No shape manager exists here, so the large quantity is accepted.
    container.setItem(1, {itemUuid(0xAB), 0x01020304, 0}, 0x0506);
    BitStream stream;
    container.writeCreationData(stream, true);
    // The header is the slot count and then the maximum, two bytes each with the high byte first.
    // With 22 bytes per slot the whole record is 4 + 2 * 22 = 48 bytes.
    std::vector<std::uint8_t> expected = {0x00, 0x02, 0xFF, 0xFF};
    // Slot 0: nil uuid, instance -1, quantity 0.
    expected.insert(expected.end(), 16, 0x00);
    expected.insert(expected.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    // Slot 1: the uuid's bytes reversed (last byte first), then big-endian instance and quantity.
    expected.push_back(0xAB);
    expected.insert(expected.end(), 14, 0x00);
    expected.push_back(0x40);
    expected.insert(expected.end(), {0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
    EXPECT_EQ(bytesOf(stream), expected);
    BitStream network;
    // The save flag makes no difference to this record, so saved and transmitted containers share
    // one format.
    container.writeCreationData(network, false);
    EXPECT_EQ(bytesOf(network), expected);

    Container2 copy(9);
    copy.readCreationData(stream, true);
    EXPECT_EQ(copy.getSize(), 2u);
    EXPECT_EQ(copy.getItem(1), (ItemData{itemUuid(0xAB), 0x01020304, 0x0506}));
    EXPECT_EQ(copy.getMaxQuantity(), 65535);
}

TEST(Container2, CreationRecordWithMaximumZeroAndShortRecords)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    BitStream stream;
    // A record built by hand, in field order: one slot, maximum 0, then id, instance and quantity.
    // A maximum of 0 is read as 65535, since taken literally it would let the container hold
    // nothing.
    stream.write(std::uint16_t(1));
    stream.write(std::uint16_t(0));
    stream.write(kWood.uuid);
    stream.write(std::int32_t(-1));
    stream.write(std::uint16_t(3));
    Container2 copy(1);
    copy.readCreationData(stream, false);
    EXPECT_EQ(copy.getMaxQuantity(), 65535);
    EXPECT_EQ(copy.getQuantity(0), 3);

    // A count the record cannot hold is refused before anything is allocated or changed.
    BitStream lying;
    // Sixty thousand slots of 22 bytes would need 1,320,000 bytes, but nothing follows the header.
    // The copy has to keep its earlier slot and quantity.
    lying.write(std::uint16_t(60000));
    lying.write(std::uint16_t(5));
    copy.readCreationData(lying, false);
    EXPECT_EQ(copy.getSize(), 1u);
    EXPECT_EQ(copy.getQuantity(0), 3);
}

TEST(Container2, ChangeListAndUpdateRecords)
{
    ContainerSession s;
    auto container = s.manager.createContainer(4, 100);
    // The first update after creation finds no slot changed, which gives the later comparison an
    // empty starting point.
    container->updateChangeList();
    EXPECT_TRUE(container->getChangeList().empty());

    // The changes go through a transaction, and the list is computed after it has been committed.
    ASSERT_TRUE(s.manager.beginTransaction());
    s.manager.addItemToSlot(container, 2, kWood, 5, true);
    s.manager.addItemToSlot(container, 3, {kWood.uuid, 4, 0}, 1, true);
    ASSERT_TRUE(s.manager.endTransaction());
    container->updateChangeList();
    // The size is asserted first because the next line indexes the list. Slots 0 and 1 were not
    // touched and must not appear.
    ASSERT_EQ(container->getChangeList().size(), 2u);
    EXPECT_EQ(container->getChangeList()[0].index, 2);

    BitStream update;
    container->writeUpdateState(update, false, false);
    // A two-byte count is followed by two changes of 24 bytes: id 16, instance 4, quantity 2 and
    // slot index 2. That makes 16 + 2 * 192 = 400 bits.
    EXPECT_EQ(update.getNumberOfBitsUsed(), 16u + 2 * (16 + 4 + 2 + 2) * 8);
    BitStream save;
    // Nothing goes into a save, because the creation record already holds the full contents.
    container->writeUpdateState(save, true, false);
    EXPECT_EQ(save.getNumberOfBitsUsed(), 0u);
    BitStream afterCreate;
    // Directly after creation the receiver has the contents too, but it still expects a count, so
    // two zero bytes are written instead of nothing.
    container->writeUpdateState(afterCreate, false, true);
    EXPECT_EQ(bytesOf(afterCreate), (std::vector<std::uint8_t>{0, 0}));

    // A client copy applies the changes; only the instance id of slot 3 differs from plain wood.
    Container2 client(container->getId());
    // The copy is given the same size as the original, because the update names slots by index and
    // carries no size.
    client.setSize(4, 100);
    client.readUpdateState(update, false);
    EXPECT_EQ(client.getQuantity(2), 5);
    EXPECT_EQ(client.getItem(3).instanceId, 4);
    EXPECT_EQ(client.getRevision(), 1);

    // Unchanged revision: the list stays as computed.
    container->updateChangeList();
    EXPECT_EQ(container->getChangeList().size(), 2u);
}

TEST(ContainerManager2, SlotOperationsFromTheTable)
{
    // Each row runs one operation inside an open transaction. The result is what the operation
    // itself returned, committed is what ending the transaction returned, and the quantities are
    // read after that.
    struct Case {
        const char* name;
        std::function<std::int32_t(ContainerManager2&, const std::shared_ptr<Container2>&)> run;
        std::int32_t result;
        bool committed;
        std::vector<std::pair<int, int>> quantities;  // slot, quantity afterwards
    };
    // The two can disagree. Removing 200 from a stock of 150 returns the 150 it found and fails at
    // the end. A slot operation that must succeed returns the amount asked for, even when the slot
    // cannot supply it, so callers have to rely on the result of endTransaction.
    const std::vector<Case> cases = {
        {"add 150 splits at the limit", [](auto& m, auto& c) { return m.addItem(c, kWood, 150, true); }, 150, true,
         {{0, 100}, {1, 50}}},
        {"add tops up the held stack first", [](auto& m, auto& c) {
             // Stock is set directly after the transaction was opened. Rows that fail expect this
             // stock back, so undoing returns to the state before the manager's operation and not
             // to the empty container. Here 10 of the 30 top up slot 3 and the other 20 go to the
             // first free slot.
             c->setItem(3, kWood, 90);
             return m.addItem(c, kWood, 30, true);
         }, 30, true, {{3, 100}, {0, 20}}},
        {"remove over two stacks", [](auto& m, auto& c) {
             // Stacks are emptied from the lowest slot up: 100 come from slot 2 and 20 from slot
             // 7, which leaves 30.
             c->setItem(2, kWood, 100);
             c->setItem(7, kWood, 50);
             return m.removeItem(c, kWood, 120, true);
         }, 120, true, {{2, 0}, {7, 30}}},
        {"remove more than held must succeed", [](auto& m, auto& c) {
             c->setItem(2, kWood, 100);
             c->setItem(7, kWood, 50);
             return m.removeItem(c, kWood, 200, true);
         }, 150, false, {{2, 100}, {7, 50}}},
        {"slot remove of 5 from 3, partial", [](auto& m, auto& c) {
             // Without must-succeed the three that exist are taken, 3 is returned and the
             // transaction still commits.
             c->setItem(1, kWood, 3);
             return m.removeItemFromSlot(c, 1, kWood, 5, false);
         }, 3, true, {{1, 0}}},
        {"slot remove of 5 from 3, must succeed", [](auto& m, auto& c) {
             c->setItem(1, kWood, 3);
             return m.removeItemFromSlot(c, 1, kWood, 5, true);
         }, 5, false, {{1, 3}}},
        {"slot remove of 65535 from 3 never wraps into an add", [](auto& m, auto& c) {
             // In 16 bits 3 - 65535 wraps to 4, which would look like a gain of one. The check
             // therefore has to compare amounts before subtracting.
             c->setItem(1, kWood, 3);
             return m.removeItemFromSlot(c, 1, kWood, 65535, true);
         }, 65535, false, {{1, 3}}},
        {"slot add of 65500 onto 50 never wraps into a removal", [](auto& m, auto& c) {
             // In 16 bits 50 + 65500 = 65550 wraps to 14, which is below the limit of 100 and
             // would pass as a valid quantity while destroying 36 pieces.
             c->setItem(1, kWood, 50);
             return m.addItemToSlot(c, 1, kWood, 65500, true);
         }, 65500, false, {{1, 50}}},
        {"slot add to another item", [](auto& m, auto& c) {
             // A slot that holds another item fails the transaction even without must-succeed,
             // unlike an add that merely finds too little room.
             c->setItem(1, kStone, 1);
             return m.addItemToSlot(c, 1, kWood, 1, false);
         }, 0, false, {{1, 1}}},
        {"slot add capped, partial", [](auto& m, auto& c) {
             // Five of the ten fit below the limit of 100, and the return value reports that
             // amount.
             c->setItem(1, kWood, 95);
             return m.addItemToSlot(c, 1, kWood, 10, false);
         }, 5, true, {{1, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session per row keeps the stock of one row out of the next.
        ContainerSession s;
        auto container = s.manager.createContainer(30, 100);
        ASSERT_TRUE(s.manager.beginTransaction());
        EXPECT_EQ(c.run(s.manager, container), c.result);
        EXPECT_EQ(s.manager.endTransaction(), c.committed);
        for (const auto& [slot, quantity] : c.quantities) EXPECT_EQ(container->getQuantity(slot), quantity) << slot;
        // Neither a commit nor an undo may leave the container marked as part of a transaction.
        EXPECT_FALSE(container->isPending());
    }
}

TEST(ContainerManager2, FullContainerFailsTheWholeExchange)
{
    ContainerSession s;
    auto chest = s.filled(2, 100, {{0, kWood, 40}});
    // The single inventory slot is full of stone, so wood has nowhere to go.
    auto inventory = s.filled(1, 100, {{0, kStone, 100}});
    ASSERT_TRUE(s.manager.beginTransaction());
    // The removal succeeds on its own and is staged. The add then finds no room, which fails the
    // end of the transaction and puts the 40 wood back in the chest; otherwise they would vanish.
    EXPECT_EQ(s.manager.removeItem(chest, kWood, 40, true), 40);
    EXPECT_EQ(s.manager.addItem(inventory, kWood, 40, true), 0);
    EXPECT_FALSE(s.manager.endTransaction());
    EXPECT_EQ(chest->getQuantity(0), 40);
    EXPECT_EQ(inventory->getItem(0).uuid, kStone.uuid);

    // Without must-succeed the add of nothing is no failure.
    ASSERT_TRUE(s.manager.beginTransaction());
    EXPECT_EQ(s.manager.addItem(inventory, kWood, 40, false), 0);
    EXPECT_TRUE(s.manager.endTransaction());
}

TEST(ContainerManager2, ChestAndInventoryExchangeThroughClientTransactions)
{
    ContainerSession s;
    auto chest = s.filled(10, 65535, {{0, kWood, 60}, {1, kStone, 5}});
    auto inventory = s.filled(30, 65535, {{4, kStone, 2}});
    auto stranger = s.filled(30, 65535, {{0, kWood, 1}});
    ContainerAccess access;
    // The client may touch just these two containers. The stranger's container is registered as
    // well, so an id that exists is not enough to gain access.
    access.mayUse = [&](std::int32_t id) { return id == chest->getId() || id == inventory->getId(); };

    // Take 25 wood out of the chest into the inventory, and swap the stone over.
    auto take = queueOf({op(TransactionKind::RemoveFromSlot, chest->getId(), kWood, 25, 0),
                         op(TransactionKind::Add, inventory->getId(), kWood, 25),
                         swap(chest->getId(), 1, inventory->getId(), 5)});
    EXPECT_TRUE(s.manager.processClientTransaction(take, access));
    EXPECT_EQ(chest->getQuantity(0), 35);
    EXPECT_EQ(inventory->countItem(kWood), 25);
    EXPECT_EQ(inventory->getItem(5).uuid, kStone.uuid);
    // The swap moves five stone to slot 5, next to the two in slot 4. Slot 5 was empty, so the
    // chest's slot 1 ends up empty in return.
    EXPECT_EQ(inventory->countItem(kStone), 7);
    EXPECT_TRUE(chest->getItem(1).quantity == 0);

    struct Refused {
        const char* name;
        std::vector<TransactionParameter> parameters;
        bool grantsItems;
    };
    // Each row is built to have one ground for refusal. The first three use permitted containers
    // without the right to grant items, so the balance decides; the pair of 5 out and 9 in would
    // create four wood. The others grant items, so the container that may not be used decides.
    const std::vector<Refused> refused = {
        {"add out of nothing", {op(TransactionKind::Add, inventory->getId(), kWood, 10)}, false},
        {"set out of nothing", {op(TransactionKind::Set, inventory->getId(), kWood, 10)}, false},
        {"unbalanced pair", {op(TransactionKind::Remove, chest->getId(), kWood, 5),
                             op(TransactionKind::Add, inventory->getId(), kWood, 9)}, false},
        {"another player's inventory", {op(TransactionKind::Remove, stranger->getId(), kWood, 1),
                                        op(TransactionKind::Add, inventory->getId(), kWood, 1)}, true},
        {"the creative inventory", {swap(0, 0, inventory->getId(), 0)}, true},
        {"an unknown container", {op(TransactionKind::Remove, chest->getId(), kWood, 1),
                                  op(TransactionKind::Add, 4242, kWood, 1)}, true},
        {"a set into an unknown container", {op(TransactionKind::Set, 4242, kWood, 1)}, true},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        // The snapshots are copies taken before the attempt, and they include the stranger, whose
        // stock must not move either.
        const auto before = std::make_tuple(ContainerSession::contents(*chest), ContainerSession::contents(*inventory),
                                            ContainerSession::contents(*stranger));
        Queue<TransactionParameter, int> queue;
        for (const auto& p : r.parameters) queue.push(p);
        // A fresh copy per row keeps the grant of one row from reaching the next.
        ContainerAccess a = access;
        a.grantsItems = r.grantsItems;
        EXPECT_FALSE(s.manager.processClientTransaction(queue, a));
        EXPECT_EQ(before, std::make_tuple(ContainerSession::contents(*chest), ContainerSession::contents(*inventory),
                                          ContainerSession::contents(*stranger)));
        // A refusal must leave no transaction open, because the next beginTransaction would then
        // abandon it and return false.
        EXPECT_FALSE(s.manager.isTransactionOpen());
    }

    // A mode that grants items lets the client add.
    ContainerAccess creative = access;
    creative.grantsItems = true;
    // The same kind of lone add was refused above; with the grant it raises the wood from 25 to
    // 35.
    auto grant = queueOf({op(TransactionKind::Add, inventory->getId(), kWood, 10)});
    EXPECT_TRUE(s.manager.processClientTransaction(grant, creative));
    EXPECT_EQ(inventory->countItem(kWood), 35);
}

TEST(ContainerManager2, ReceivedRecordsMapOntoParameters)
{
    // The record's field names do not match what they carry for this kind, so each number is
    // different and a crossed assignment would show. The record's flag becomes mustSucceed.
    TransactionRecord record;
    record.type = 4;
    record.a.item = kWood.uuid;
    record.a.quantity = 17;      // instance id on the wire
    record.a.firstIndex = 12;    // quantity
    record.a.slotIndex = 3;
    record.a.containerId = 99;
    record.flag = true;
    const TransactionParameter p = TransactionParameter::fromRecord(record);
    EXPECT_EQ(p.kind, 4);
    EXPECT_EQ(p.itemA.uuid, kWood.uuid);
    EXPECT_EQ(p.itemA.instanceId, 17);
    EXPECT_EQ(p.quantityA, 12);
    EXPECT_EQ(p.slotA, 3);
    EXPECT_EQ(p.containerA, 99);
    EXPECT_TRUE(p.mustSucceed);
}

TEST(ContainerManager2, AbandonedTransactionLeaksIntoNoLaterOne)
{
    ContainerSession s;
    auto container = s.filled(4, 100, {{0, kWood, 10}});
    auto other = s.filled(4, 100, {});
    ASSERT_TRUE(s.manager.beginTransaction());
    // The ten wood are staged as removed, but the transaction is never ended.
    s.manager.removeItem(container, kWood, 10, true);
    EXPECT_EQ(container->getQuantity(0), 0);  // the server reads its staged write
    // Opening again abandons the first one: its writes are undone.
    EXPECT_FALSE(s.manager.beginTransaction());
    EXPECT_EQ(container->getQuantity(0), 10);
    // The refused call closed the old transaction without opening a new one, so a caller has to
    // begin again before staging anything.
    ASSERT_TRUE(s.manager.beginTransaction());
    s.manager.addItem(other, kStone, 1, true);
    EXPECT_TRUE(s.manager.endTransaction());
    // The commit of the later transaction must carry its own stone and nothing of the abandoned
    // removal.
    EXPECT_EQ(container->getQuantity(0), 10);
    EXPECT_EQ(other->countItem(kStone), 1);
}

TEST(ContainerManager2, RegistryTickAndCreativeInventory)
{
    ContainerSession s;
    auto container = s.manager.createContainer(30, 65535);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(s.manager.getContainer(container->getId()), container);
    // A new container starts at revision 1.
    EXPECT_EQ(container->getRevision(), 1);
    // Id 0 is the creative inventory, and the pointer is used right below, so a null must stop the
    // test.
    ASSERT_NE(s.manager.getContainer(0), nullptr);
    // One slot per shape item, each block once.
    EXPECT_EQ(s.manager.getContainer(0)->getSize(), 2u);
    EXPECT_EQ(s.manager.getContainer(0)->countItem(kWood), 1);
    EXPECT_EQ(s.manager.getContainer(0)->countItem(kStone), 1);
    // createContainer has already registered it, and a second registration of the same container
    // is refused.
    EXPECT_FALSE(s.manager.addContainer(container));

    // The container leaves the registry by the following tick, after which removing it again is
    // refused. The test's own shared pointer keeps the object alive, so its id can still be read.
    container->destroy();
    s.manager.onGameTick(1);
    EXPECT_EQ(s.manager.getContainer(container->getId()), nullptr);
    EXPECT_FALSE(s.manager.removeContainer(container));

    ASSERT_TRUE(s.manager.beginTransaction());
    // Adding to the creative inventory returns 0 and also fails the transaction, even without
    // must-succeed, so its contents cannot be changed this way.
    EXPECT_EQ(s.manager.addItem(s.manager.getContainer(0), kWood, 1, false), 0);
    EXPECT_FALSE(s.manager.endTransaction());
    // Outside a transaction an add does nothing and returns 0.
    EXPECT_EQ(s.manager.addItem(container, kWood, 1, false), 0);  // no transaction open
}

TEST(ContainerManager2, ClientsCreateNothing)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    // There is no server scope here, so the manager acts as it does on a client.
    ContainerManager2 manager;
    EXPECT_EQ(manager.createContainer(3, 10), nullptr);
    // The refusal is reported through an assert, which the console records instead of stopping the
    // run, so its text can be looked up.
    EXPECT_NE(std::find(log.asserts.begin(), log.asserts.end(), "0 && \"Create Container on client :o\""),
              log.asserts.end());
    // Nothing has set up the creative inventory for this manager, so id 0 is unknown too.
    EXPECT_EQ(manager.getContainer(0), nullptr);
}
