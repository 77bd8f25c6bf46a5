#pragma once
// Values shared by the save file, its gateway and the database task.
#include <cstdint>

// The layout version of files written now. Older files are upgraded on open; newer ones are
// refused and never written to.
constexpr std::int32_t SaveGameVersion = 22;

// The operation byte of an object record.
enum DbOperation : std::uint8_t {
    DbStore = 1,
    DbRemove = 2,
};

// A horizontal rectangle in world units, in the column order of the bounds tables.
struct Area {
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
};

// A controller's host as the Controller table's index holds it (1 child shape, 2 joint).
struct HostKey {
    std::uint8_t hostType = 0;
    std::int32_t hostId = 0;
};
