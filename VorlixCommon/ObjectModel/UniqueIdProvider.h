#pragma once
// The play session's source of object ids: one counter per kind of object, so an id is unique
// within its kind (a body and a joint may share a number) and never 0 or -1.
#include <array>
#include <atomic>
#include <cstdint>

enum class UniqueIdKind : int {
    Body = 0,
    Joint = 1,
    ChildShape = 2,
    Character = 3,
    Lift = 4,
    Controller = 5,
    Container = 6,
    Harvestable = 7,
    World = 8,
    Tool = 9,
    Player = 10,
    UnitData = 11,
};

class UniqueIdProvider {
public:
    static constexpr int kKindCount = 12;

    // Every counter starts at 1. Registers the process-wide provider.
    UniqueIdProvider();
    ~UniqueIdProvider();
    UniqueIdProvider(const UniqueIdProvider&) = delete;
    UniqueIdProvider& operator=(const UniqueIdProvider&) = delete;

    // Any thread, no lock: the counter's value before an atomic increment by 1.
    std::int32_t getNextId(UniqueIdKind kind);
    // Seeding from a save: the next id handed out becomes nextId.
    void setNextId(UniqueIdKind kind, std::int32_t nextId);
    std::int32_t peekNextId(UniqueIdKind kind) const;
    void reset();

private:
    std::array<std::atomic<std::int32_t>, kKindCount> m_arrCounters;
};

// Null when no play session holds a provider.
extern UniqueIdProvider* g_vorlixUniqueIdProvider;
