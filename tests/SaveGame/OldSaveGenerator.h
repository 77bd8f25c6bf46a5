#pragma once
// Makes save files of older versions for the upgrade tests, from the byte layouts of those
// versions: a current file whose version is set back, with the tables the old version had, and
// rows whose records are written field by field here.
#include <functional>
#include <string>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/SaveGame/Database.h"
#include "VorlixCommon/SaveGame/ObjectRecords.h"

namespace oldsave {

// The row data of an object record (no length): type, type id, store, id, then what the caller
// writes (index fields and payload in the old layout).
inline std::vector<std::uint8_t> row(std::uint8_t type, std::uint8_t typeId, std::uint32_t id,
                                     const std::function<void(BitStream&)>& fields)
{
    BitStream stream;
    stream.write(type);
    stream.write(typeId);
    stream.write(std::uint8_t(1));
    stream.write(id);
    fields(stream);
    return std::vector<std::uint8_t>(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed());
}

// The same with the 16-bit length in front, as loads hand records to the upgrader.
inline BitStream record(std::uint8_t type, std::uint8_t typeId, std::uint32_t id,
                        const std::function<void(BitStream&)>& fields)
{
    const auto bytes = row(type, typeId, id, fields);
    BitStream stream;
    stream.write(static_cast<std::uint16_t>(bytes.size() + 2));
    stream.writeBytes(bytes.data(), bytes.size());
    return stream;
}

// A file of the given version with its Game row; fill adds rows through the open database.
inline void makeFile(const std::string& path, std::int32_t version, std::int32_t seed, std::int32_t mode,
                     const std::function<void(Database&)>& fill)
{
    Database database;
    std::int32_t current = 0;
    database.open(path, current);
    database.executeInt("UPDATE Game SET savegameversion = ?", version);
    database.executeInt("UPDATE Game SET seed = ?", seed);
    database.executeInt("UPDATE Game SET flags = ?", mode);
    if (version < 21) database.execute("DROP TABLE GenericDataUuid");
    if (version < 19) database.execute("CREATE TABLE Player ( id INTEGER PRIMARY KEY, data BLOB )");
    fill(database);
}

}  // namespace oldsave
