// The Game row: version, game mode, seed and mods.
#include "VorlixCommon/SaveGame/SaveGameInfo.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/SaveGame/Database.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"

namespace {

// Moves the Game row between a save file and SaveGameInfo. Both directions go through readGameRow
// and writeGameRow, which use readModsBlob and writeModsBlob for the mods column. readGameInfo,
// writeGameInfo and updateModList work on the database already held in m_database, while
// saveGameInfo opens one there for the length of its call and fetchGameInfo uses a local one.
constexpr std::int32_t kFirstVersionWithMods = 15;
// Eight bytes of file id and sixteen of uuid; it must match what writeModsBlob writes per entry,
// since readModsBlob checks the count against it.
constexpr std::size_t kModEntryBytes = 24;
constexpr std::int32_t kLastGameMode = 16;

void readGameRow(Database& database, SaveGameInfo& info)
{
    info.m_iVersion = database.queryInt("SELECT savegameversion FROM Game");
    info.m_iGameMode = database.queryInt("SELECT flags FROM Game");
    info.m_iSeed = database.queryInt("SELECT seed FROM Game");
    // readModsBlob appends, so a reused info must be emptied here; for a version below 15 the list
    // then stays empty.
    info.m_mods.clear();
    if (info.m_iVersion >= kFirstVersionWithMods) {
        BitStream mods;
        database.loadMods(mods);
        if (!readModsBlob(mods, info.m_mods)) LOG_ERROR("The mods list of the save file is damaged; read what it holds");
    }
}

void writeGameRow(Database& database, const SaveGameInfo& info)
{
    database.executeInt("UPDATE Game SET seed = ?", info.m_iSeed);
    // A mode outside the known ones would make the file unreadable as a game: it is stored as
    // the "no game" mode instead, which every reader refuses plainly.
    const bool knownMode = info.m_iGameMode >= 0 && info.m_iGameMode <= kLastGameMode;
    VORLIX_ASSERT(knownMode);
    // Mode 16 is stored as 16, while 20 or -1 is stored as 17.
    database.executeInt("UPDATE Game SET flags = ?", knownMode ? info.m_iGameMode : SaveGameInfo::kGameModeError);
    BitStream mods;
    writeModsBlob(info.m_mods, mods);
    database.setMods(mods.getData(), mods.getNumberOfBytesUsed());
}

}  // namespace

void writeModsBlob(const std::vector<SaveContentId>& mods, BitStream& stream)
{
    stream.write(static_cast<std::uint32_t>(mods.size()));
    for (const SaveContentId& mod : mods) {
        stream.write(mod.fileId);
        stream.write(mod.localId);
    }
}

bool readModsBlob(BitStream& stream, std::vector<SaveContentId>& mods)
{
    std::uint32_t count = 0;
    // An empty blob fails here. Of a 52-byte blob, 48 bytes remain after the count, which is 384
    // bits at 192 per entry: a count of 2 passes and 3 is refused before anything is reserved.
    if (!stream.read(count)) return false;
    // The count comes from the file: entries are read only as far as the blob holds them.
    if (count > stream.getNumberOfUnreadBits() / (kModEntryBytes * 8)) return false;
    mods.reserve(mods.size() + count);
    for (std::uint32_t i = 0; i < count; ++i) {
        SaveContentId mod;
        if (!stream.read(mod.fileId) || !stream.read(mod.localId)) return false;
        mods.push_back(mod);
    }
    return true;
}

// info is filled even when the result is false, which says only that the mode read is
// kGameModeError.
bool DatabaseManager::readGameInfo(SaveGameInfo& info)
{
    readGameRow(*m_database, info);
    return info.m_iGameMode != SaveGameInfo::kGameModeError;
}

void DatabaseManager::writeGameInfo(const SaveGameInfo& info) { writeGameRow(*m_database, info); }

void DatabaseManager::updateModList(const std::function<bool(std::vector<SaveContentId>&)>& resolveContentIds)
{
    BitStream blob;
    m_database->loadMods(blob);
    std::vector<SaveContentId> mods;
    (void)readModsBlob(blob, mods);
    // The callback edits the list in place; without one, or when it returns false, the stored blob
    // is left as it is.
    if (!resolveContentIds || !resolveContentIds(mods)) return;
    BitStream updated;
    writeModsBlob(mods, updated);
    m_database->setMods(updated.getData(), updated.getNumberOfBytesUsed());
}

bool DatabaseManager::saveGameInfo(const std::string& path, const SaveGameInfo& info)
{
    // m_database is borrowed for this call and reset at the end, so no save may be open in it
    // already.
    VORLIX_ASSERT(m_database == nullptr);
    bool written = false;
    try {
        m_database = std::make_shared<Database>();
        std::int32_t version = 0;
        // Only an existing save is rewritten; a path that names none stays without a file.
        if (m_database->open(path, version, false) != Database::OpenedExisting) {
            const std::string& reason = m_database->getOpenError();
            LOG_ERROR("Failed to to update mod list for '", path, "'\nCould not open file.",
                      reason.empty() ? "" : "\n", reason);
        } else if (version > SaveGameVersion) {
            LOG_ERROR("Failed to to update mod list for '", path, "'\nSave version ", version, " is newer than ",
                      SaveGameVersion);
        } else {
            if (version < SaveGameVersion) {
                logInfo("Upgrading save file: '", path, "' from version ", version, " to ", SaveGameVersion);
                m_database->close();
                // The old file is opened read-only because upgradeSaveFile only reads from it;
                // that call then leaves m_database open on the upgraded file, ready for
                // writeGameRow.
                if (!m_database->openReadOnly(path, version)) throw OpenSaveFailedException("Failed to open save file: '" + path + "'");
                upgradeSaveFile(path, version);
            } else {
                m_database->finishOpen(version);
            }
            writeGameRow(*m_database, info);
            written = true;
        }
    } catch (const VorlixException& error) {
        LOG_ERROR("Failed to to update mod list for '", path, "'\n", error.what());
    }
    m_database.reset();
    return written;
}

SaveGameInfo DatabaseManager::fetchGameInfo(const std::string& path)
{
    SaveGameInfo info;
    try {
        Database database;
        logInfo("Fetching game info for: '", path, "'");
        std::int32_t version = 0;
        if (!database.openReadOnly(path, version)) {
            LOG_ERROR("Failed to read world info from '", path, "'");
            return info;
        }
        logInfo("Save version is: ", version);
        // A newer program's save is described as it is; its callers refuse to load or write it.
        if (version > SaveGameVersion) LOG_WARNING("Save version ", version, " is newer than ", SaveGameVersion);
        info.m_savePath = path;
        readGameRow(database, info);
    } catch (const VorlixException& error) {
        LOG_ERROR("Failed to read world info from '", path, "'\n", error.what());
        // The exception may come after some fields were set, so all go back to their defaults: the
        // caller gets mode 17 and an empty path, as after a failed open.
        info = SaveGameInfo{};
    }
    return info;
}
