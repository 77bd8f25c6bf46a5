#pragma once
// The session's item containers: created on the server, kept by id on every machine, offered to
// replication every tick, and changed on the server by transactions that apply whole or not at
// all. The creative inventory (id 0) is built locally on every machine and is never part of a
// transaction.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "VorlixCommon/Framework/Queue.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"

struct TransactionRecord;

enum class TransactionKind : std::uint8_t {
    Set = 0,
    Swap = 1,
    Add = 2,
    Remove = 3,
    AddToSlot = 4,
    RemoveFromSlot = 5,
};

// One operation of a transaction.
struct TransactionParameter {
    std::uint8_t kind = 0;
    ItemData itemA;  // identity only; the quantity travels in quantityA
    std::uint16_t quantityA = 0;
    std::uint16_t slotA = 0;
    std::int32_t containerA = 0;
    ItemData itemB;
    std::uint16_t quantityB = 0;
    std::uint16_t slotB = 0;
    std::int32_t containerB = 0;
    bool mustSucceed = false;

    // The fields of a received record (message 163).
    static TransactionParameter fromRecord(const TransactionRecord& record);
};

// What the sender of a client transaction may do: which containers it may use (its own, a chest
// in reach), and whether the session's mode grants items out of nothing.
struct ContainerAccess {
    std::function<bool(std::int32_t containerId)> mayUse;
    bool grantsItems = false;
};

class ContainerManager2 {
public:
    static constexpr std::int32_t CreativeInventoryId = 0;

    ContainerManager2();
    virtual ~ContainerManager2();
    ContainerManager2(const ContainerManager2&) = delete;
    ContainerManager2& operator=(const ContainerManager2&) = delete;

    // Server only; empty on a client.
    std::shared_ptr<Container2> createContainer(std::uint16_t size, std::uint16_t maxQuantity);
    bool addContainer(const std::shared_ptr<Container2>& container);
    bool removeContainer(const std::shared_ptr<Container2>& container);
    // Id 0 is the creative inventory (empty before initCreativeInventory).
    std::shared_ptr<Container2> getContainer(std::int32_t id) const;
    void initCreativeInventory();
    // Server: change lists and replication offers; both sides drop destroyed containers.
    virtual void onGameTick(std::uint32_t uTickCount);
    const std::map<std::int32_t, std::shared_ptr<Container2>>& getContainerMap() const { return m_worldContainerMap; }

    // ---- Transactions ---------------------------------------------------------------------------
    // False when one is open already: that one is rolled back and closed.
    bool beginTransaction();
    // True when the transaction committed; the containers it touched are committed or rolled back.
    bool endTransaction();
    bool isTransactionOpen() const { return m_bTransactionOpen; }
    bool hasTransactionFailed() const { return m_bTransactionFailed; }

    // Need an open transaction (else 0 / false, no effect). Shortfalls fail the transaction; the
    // creative inventory and missing containers fail it too.
    bool swapSlots(const std::shared_ptr<Container2>& containerA, const std::shared_ptr<Container2>& containerB,
                   std::int32_t slotA, std::int32_t slotB);
    std::int32_t addItem(const std::shared_ptr<Container2>& container, const ItemData& item, std::int32_t quantity,
                         bool mustSucceed);
    std::int32_t removeItem(const std::shared_ptr<Container2>& container, const ItemData& item, std::int32_t quantity,
                            bool mustSucceed);
    std::int32_t addItemToSlot(const std::shared_ptr<Container2>& container, std::int32_t slot, const ItemData& item,
                               std::uint16_t quantity, bool mustSucceed);
    std::int32_t removeItemFromSlot(const std::shared_ptr<Container2>& container, std::int32_t slot,
                                    const ItemData& item, std::uint16_t quantity, bool mustSucceed);

    // Server code's transaction: every parameter applied, or none. Ids naming no container (and
    // the creative inventory) fail it.
    bool processTransaction(Queue<TransactionParameter, int>& parameters);
    // A client's transaction: in addition, every container must be one the sender may use, and
    // unless the mode grants items only item-conserving operations are accepted: swaps, and
    // removals and additions that balance item by item.
    bool processClientTransaction(Queue<TransactionParameter, int>& parameters, const ContainerAccess& access);

private:
    bool process(Queue<TransactionParameter, int>& parameters, const ContainerAccess* access);
    // The container for an operation: recorded as touched; empty (and the transaction failed)
    // when it is missing or the creative inventory.
    Container2* touch(const std::shared_ptr<Container2>& container);
    void fail() { m_bTransactionFailed = true; }
    void finishTouched(bool commit);

    bool m_bTransactionOpen = false;
    bool m_bTransactionFailed = false;
    std::shared_ptr<Container2> m_creativeContainer;
    std::map<std::int32_t, std::shared_ptr<Container2>> m_worldContainerMap;
    std::set<std::shared_ptr<Container2>> m_touched;
};

extern ContainerManager2* g_vorlixContainerManager;
