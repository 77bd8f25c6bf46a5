/*
 * Turns the open tile into file bytes and back, and tells whether it has changed since its image
 * was last kept. One writer serves both purposes: for a file it packs each section with LZ4, for
 * the image it leaves them unpacked so that a comparison needs no compression. Saving encodes in
 * memory, writes a side file and renames it over the target. Loading stages all cells first and
 * replaces the document only after they have passed their checks. A new tile, a completed save and
 * a decode into a document each finish by taking a new image.
 */
#include "editor/FileManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <lz4.h>

#include "TileEditorCommon/StagedFiles.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Framework/WriteResult.h"
#include "VorlixCommon/Terrain/TileFormat.h"
#include "editor/CellRecords.h"
#include "editor/Terrain.h"
#include "editor/TerrainEntities.h"
#include "editor/TerrainGrass.h"
#include "editor/TerrainSurface.h"

namespace ordwright {

namespace {

using Record = std::array<std::uint32_t, FileManager::kRecordWords>;

// Stores the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
// The four bytes must already exist, since `out` is not grown here.
void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Unpacks one section; false with a reason unless its place lies inside the file, both sizes are
// within the section limit and the block unpacks to exactly the size it states.
// Unpacked bytes, left unset until the unpacking writes them.
struct Bytes {
    // Null when the section is empty, so readers have to go by the size.
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
};

bool unpack(const std::uint8_t* file, std::size_t fileSize, std::uint32_t offset, std::uint32_t packed,
            std::uint32_t size, Bytes& out, std::string& error, const std::string& what)
{
    // Checked before the casts below, because LZ4 takes its sizes as int and 1 MiB fits. The limit
    // also bounds how much memory a size stated in the file can claim.
    if (packed > FileManager::kMaxSection || size > FileManager::kMaxSection) {
        error = what + " is larger than 1 MiB";
        return false;
    }
    // Added in 64 bits because 32 could wrap: offset 0xFFFFFFF0 with 0x20 packed bytes would come
    // out as 0x10 and seem to lie inside the file.
    if (std::uint64_t(offset) + packed > fileSize) {
        error = what + " lies outside the file";
        return false;
    }
    out.data = size > 0 ? std::make_unique_for_overwrite<std::uint8_t[]>(size) : nullptr;
    out.size = size;
    // An empty section is accepted without calling LZ4, whatever its packed size says.
    if (size == 0)
        return true;
    const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(file + offset), reinterpret_cast<char*>(out.data.get()),
                                        static_cast<int>(packed), static_cast<int>(size));
    // LZ4 answers a negative number for a malformed block. A block that ends early is refused as
    // well, since the rest of the buffer would still be unset.
    if (got != static_cast<int>(size)) {
        error = what + " does not unpack to its stated size";
        return false;
    }
    return true;
}

// One cell's sections as read from the file, held here until the whole file is accepted, so that a
// bad last cell cannot leave a half-replaced document.
struct StagedCell {
    Bytes level0;
    Bytes grass;
    std::vector<AssetRecord> assets;
    std::vector<BlueprintRecord> blueprints;
};

std::string describeCell(int x, int y) { return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

}  // namespace

bool FileManager::isTileName(const std::string& name)
{
    // The game's rule for file names, which also keeps every name inside the folder: no
    // separators or characters a file name cannot hold, no space at either end, no dot at the
    // end, and neither "." nor "..".
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.back() == '.')
        return false;
    // Taken as unsigned so that UTF-8 bytes from 128 up are not mistaken for control characters;
    // as signed values they would be negative and below 32.
    for (const unsigned char c : name) {
        if (c < 32 || std::string_view("<>:\"/\\|").find(char(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string FileManager::pathOf(const std::string& name) const
{
    if (!isTileName(name))
        return {};
    // Without a folder the name is relative to the current directory. Otherwise exactly one slash
    // joins the two: "maps" and "maps/" both give "maps/a.tile" for "a.tile".
    if (m_folder.empty())
        return name;
    return m_folder.back() == '/' ? m_folder + name : m_folder + "/" + name;
}

int FileManager::newTile(const TileRecord& record)
{
    m_iWidth = record.width;
    m_iHeight = record.height;
    m_iType = record.type;
    // The record's corners are ignored, and the document is handed the same level corners below so
    // that both agree.
    m_corners = {0, 0, 0, 0};
    m_fileName = record.fileName;
    if (m_pDocument != nullptr) {
        TileRecord fresh = record;
        fresh.corners = m_corners;
        m_pDocument->newTile(fresh);
    }
    // Taken last, once the document holds the new tile; an earlier image would make the fresh tile
    // count as changed.
    keepImage();
    return 0;
}

bool FileManager::importBlueprint(const std::string& path)
{
    if (m_pDocument == nullptr || !m_pDocument->getEntities())
        return true;
    TerrainEntities& entities = *m_pDocument->getEntities();
    // At the origin in x and y, unrotated (glm's quaternion takes w first) and at scale 1.
    const Transform placement =
        makeTransform(glm::vec3(0.0f, 0.0f, entities.gridHeight()), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(1.0f));
    // A 0 from addBlueprint becomes true, the same answer as having no document or no entities.
    return entities.addBlueprint(path, placement) == 0;
}

bool FileManager::encode(std::vector<std::uint8_t>& out, std::string& error) { return write(out, error, false); }

// Reserves the header and the cell table first, then appends the sections and fills in each cell's
// record as its offsets and sizes become known. After a failure `out` can hold part of a tile, so
// callers must go by the result.
bool FileManager::write(std::vector<std::uint8_t>& out, std::string& error, bool image)
{
    // The size is 0 x 0 until a tile is created or decoded, so an editor without a tile ends here.
    if (m_pDocument == nullptr || m_iWidth < 1 || m_iHeight < 1 || m_iWidth > kMaxCells || m_iHeight > kMaxCells) {
        error = "no tile is open";
        return false;
    }
    TerrainSurface* surface = m_pDocument->isSurfaceActive() ? m_pDocument->getSurface().get() : nullptr;
    TerrainGrass* grass = m_pDocument->isSurfaceActive() ? m_pDocument->getGrass().get() : nullptr;
    TerrainEntities& entities = *m_pDocument->getEntities();
    const bool terrain = m_iType == 0 && surface != nullptr && grass != nullptr;

    // A tile of 2 x 1 cells has its data at 36 + 164 x 2 = 364; the table's bytes start as zeros.
    const std::uint32_t cells = std::uint32_t(m_iWidth) * std::uint32_t(m_iHeight);
    const std::uint32_t dataOffset = kHeaderSize + kRecordSize * cells;
    out.assign(dataOffset, 0);
    // Two bits per corner with the type in the top byte: type 1 with corners {1, 2, 3, 0} gives 1
    // + (2 << 2) + (3 << 4) = 0x39, so the word is 0x01000039. decode takes it apart in the same
    // order.
    const std::uint32_t cornerWord =
        (std::uint32_t(m_iType) << 24) +
        ((std::uint32_t(m_corners[3]) << 6 | std::uint32_t(m_corners[2]) << 4 | std::uint32_t(m_corners[1]) << 2 |
          std::uint32_t(m_corners[0])) &
         0xFFFu);
    const std::uint32_t header[9] = {kMagic, kVersion, std::uint32_t(m_iWidth), std::uint32_t(m_iHeight), kHeaderSize,
                                     kRecordSize, dataOffset, 0, cornerWord};
    for (int i = 0; i < 9; ++i)
        putU32(out, 4 * i, header[i]);

    // Section bytes appended so far, so the next section starts at dataOffset + running. Kept in
    // 64 bits so that passing the 32-bit range shows in the check after each cell.
    std::uint64_t running = 0;
    // Room for the worst case of the largest section, allocated once and reused for all sections.
    std::vector<char> packed(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(kMaxSection))));
    // Adds one section to the data and reports its stored size. Offsets have to be noted before
    // the call, because it moves `running` on.
    auto append = [&](const std::vector<std::uint8_t>& raw, std::uint32_t& packedSize, const std::string& what) {
        if (raw.size() > kMaxSection) {
            error = what + " is larger than 1 MiB";
            return false;
        }
        // In an image the packed size equals the raw size, and offsets count unpacked bytes.
        if (image) {
            out.insert(out.end(), raw.begin(), raw.end());
            packedSize = static_cast<std::uint32_t>(raw.size());
            running += raw.size();
            return true;
        }
        const int n = LZ4_compress_default(reinterpret_cast<const char*>(raw.data()), packed.data(),
                                           static_cast<int>(raw.size()), static_cast<int>(packed.size()));
        // Data that does not compress grows slightly under LZ4: 1 MiB can become up to 1052704
        // bytes. A section within the raw limit can therefore still fail here, as it would be
        // refused on reading.
        if (n <= 0 || static_cast<std::size_t>(n) > kMaxSection) {
            error = what + " does not pack into 1 MiB";
            return false;
        }
        out.insert(out.end(), packed.begin(), packed.begin() + n);
        packedSize = static_cast<std::uint32_t>(n);
        running += static_cast<std::uint64_t>(n);
        return true;
    };

    std::vector<std::uint8_t> raw;
    // Gathered once for the whole tile and indexed row by row like the cell table; the asset and
    // blueprint writers below share each cell's list.
    const TerrainEntities::CellMembers members = entities.cellMembers(m_iWidth, m_iHeight);
    for (int y = 0; y < m_iHeight; ++y) {
        for (int x = 0; x < m_iWidth; ++x) {
            // Words 0-5, 6-11 and 12-17 are the surface levels' offsets, packed sizes and unpacked
            // sizes; 18-20 are the same three for the grass. Words 21-24, 25-28, 29-32 and 33-36
            // are the asset lists' counts, offsets, packed and unpacked sizes, and 37-40 are those
            // four for the blueprints. Anything not written stays 0.
            Record R{};
            const std::vector<std::size_t>& inCell = members[std::size_t(y) * std::size_t(m_iWidth) + std::size_t(x)];
            const std::string cell = describeCell(x, y);
            // The image holds the whole surface and grass once, below, instead of their sections.
            if (terrain && !image) {
                for (int j = 0; j < TerrainSurface::kLevelCount; ++j) {
                    R[j] = static_cast<std::uint32_t>(dataOffset + running);
                    raw.assign(TerrainSurface::levelSize(j), 0);
                    const std::size_t size = surface->writeCellLevel(raw.data(), raw.size(), x, y, j);
                    // A size of 0 is the surface's sign of failure, and it stops the whole write.
                    if (size == 0) {
                        error = "the surface of " + cell + " could not be written";
                        return false;
                    }
                    R[12 + j] = static_cast<std::uint32_t>(size);
                    if (!append(raw, R[6 + j], "surface level " + std::to_string(j) + " of " + cell))
                        return false;
                }
                R[18] = static_cast<std::uint32_t>(dataOffset + running);
                // Grown to the largest grass section as room for writeCell, then cut to the length
                // it returns. The call runs before the cut, so it still sees the full buffer.
                raw.resize(TerrainGrass::kMaxSectionSize);
                raw.resize(grass->writeCell(raw.data(), raw.size(), x, y));
                R[20] = static_cast<std::uint32_t>(raw.size());
                if (!append(raw, R[19], "the grass of " + cell))
                    return false;
            }
            for (int k = 0; k < 4; ++k) {
                R[25 + k] = static_cast<std::uint32_t>(dataOffset + running);
                raw.clear();
                std::string why;
                // Fills both the bytes and the count in word 21 + k; that count decides below
                // whether there is a section at all.
                if (!entities.writeCellAssets(raw, x, y, k, R[21 + k], why, inCell)) {
                    error = why;
                    return false;
                }
                R[33 + k] = static_cast<std::uint32_t>(raw.size());
                // An empty list adds no bytes and keeps a packed size of 0. Its offset is still
                // written and equals that of the next section.
                if (R[21 + k] != 0 && !append(raw, R[29 + k], "asset list " + std::to_string(k) + " of " + cell))
                    return false;
            }
            R[38] = static_cast<std::uint32_t>(dataOffset + running);
            raw.clear();
            std::string why;
            if (!entities.writeCellBlueprints(raw, x, y, R[37], why, inCell)) {
                error = why;
                return false;
            }
            if (R[37] != 0) {
                R[40] = static_cast<std::uint32_t>(raw.size());
                if (!append(raw, R[39], "the blueprint list of " + cell))
                    return false;
            }
            // The offsets above were already cut to 32 bits, but `running` only grows, so one test
            // per cell catches a cut in any of them before its record is stored.
            if (dataOffset + running > 0xFFFFFFFFull) {
                error = "the tile is larger than a tile file can hold";
                return false;
            }
            // Cells go row by row: in a tile 3 cells wide, cell (1, 2) is number 7 and its record
            // starts at 36 + 164 x 7 = 1184.
            const std::size_t at = kHeaderSize + kRecordSize * (std::size_t(y) * m_iWidth + x);
            for (std::uint32_t w = 0; w < kRecordWords; ++w)
                putU32(out, at + 4 * w, R[w]);
        }
    }
    // Byte 28 is the header's data size, written as 0 above because the total is known only now.
    // The grids and samples appended to an image below are not counted in it.
    putU32(out, 28, static_cast<std::uint32_t>(running));
    if (image && terrain) {
        surface->appendImage(out);
        grass->appendImage(out);
    }
    return true;
}

// Works in stages, each of which can fail without harming the file already there: encode in
// memory, write the side file, rename it. The file name and the image change only at the end, so a
// failed save leaves the tile marked as it was.
bool FileManager::save(const std::string& name)
{
    const std::string path = pathOf(name);
    if (path.empty()) {
        return fail("Could not save tile: the name '", name, "' is not a file name");
    }
    if (m_pDocument != nullptr && m_pDocument->getEntities()) {
        // Objects outside the cells only cause a warning; the save goes on without them.
        if (const std::size_t outside = m_pDocument->getEntities()->countObjectsOutside(m_iWidth, m_iHeight))
            LOG_WARNING(outside, " objects lie outside the tile's cells and are not saved in ", name);
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!encode(bytes, error)) {
        return fail("Could not save tile '", path, "': ", error);
    }
    // The tile folder is "WorkingDir" of editor.json; a missing one is named as the reason.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code looked;
    // A path without a folder part means the current directory and skips this test. The error code
    // overload keeps a failed lookup from throwing, so it counts as a missing folder.
    if (!folder.empty() && !std::filesystem::is_directory(folder, looked))
        return fail("Could not open file '", path, "' for writing. The tile folder '", folder.string(),
                    "' does not exist (\"WorkingDir\" in editor.json names it).");
    // The old file stays until the new one is complete and on the disk.
    const std::string partial = path + ".partial";
    // The side file lies next to the target, so the rename stays within one folder. A failed write
    // removes whatever part of it was made.
    if (const int error = tilebuilder::StagedFiles::writeWhole(partial, bytes.data(), bytes.size()); error != 0) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return fail("Could not open file '", path, "' for writing. ", std::strerror(error), ".");
    }
    std::error_code renamed;
    std::filesystem::rename(partial, path, renamed);
    if (renamed) {
        // Read before the removal below, which reuses `renamed` and would overwrite the reason.
        const std::string reason = renamed.message();
        std::filesystem::remove(partial, renamed);
        // The new file was written whole: it is the rename over the old one that failed.
        return fail("Could not put the new file '", path, "' in place of the old one. ", reason, ". The old file stays.");
    }
    // The new tile is in place, but one the disk did not confirm stays unsaved and is written again.
    if (const int synced = syncFolderOf(path); synced != 0)
        return fail("Could not make sure the disk keeps the new file '", path, "'. ",
                    WriteResult::failure(path, folderSyncFailureReason(synced)).sentence());
    m_fileName = name;
    keepImage();
    return true;
}

void FileManager::keepImage()
{
    std::string error;
    // A failed write may leave partial bytes behind. Clearing them means that a tile which can be
    // written later compares as changed, not as equal to a fragment.
    if (!write(m_keptImage, error, true))
        m_keptImage.clear();
}

bool FileManager::hasUnsavedChanges()
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Nothing that could be written is nothing that could be lost.
    if (!write(bytes, error, true))
        return false;
    // The image begins with the header, so a new size, type or corner setting counts as a change
    // even when no cell differs. The file name is not part of it.
    return bytes != m_keptImage;
}

// Reads the whole file into memory and leaves its checking to decode, which also takes the new
// image. The file name is set only after decode succeeds.
bool FileManager::load(const std::string& name)
{
    const std::string path = pathOf(name);
    if (path.empty()) {
        return fail("Could not load tile: the name '", name, "' is not a file name");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return fail("Could not open tile '", path, "'");
    }
    file.seekg(0, std::ios::end);
    // Gives -1 when the position cannot be told, which the length test below refuses before the
    // value can become a huge allocation.
    const std::streamoff length = file.tellg();
    // The largest valid file: 256 cells of 12 sections of 1 MiB each, plus the table.
    if (length < 0 || static_cast<std::uint64_t>(length) > 256ull * 12ull * kMaxSection + kHeaderSize + 256ull * kRecordSize) {
        return fail("Could not load tile '", path, "': the file is larger than any tile");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), length);
    // A read that comes up short sets the stream's fail state, so a file that shrank after it was
    // measured is refused.
    if (!file) {
        return fail("Could not read tile '", path, "'");
    }
    std::string error;
    if (!decode(bytes.data(), bytes.size(), error)) {
        return fail("Could not load tile '", path, "': ", error);
    }
    m_fileName = name;
    return true;
}

// Runs in two passes: the first reads and checks the header, the table and the needed sections
// into staged cells, the second hands them to the document. A return with false can only come from
// the first pass.
bool FileManager::decode(const std::uint8_t* bytes, std::size_t size, std::string& error)
{
    tile::ByteCursor in(bytes, size);
    if (in.u32() != kMagic || in.failed()) {
        error = "the file is not a tile (no \"TILE\" magic)";
        return false;
    }
    const std::uint32_t version = in.u32();
    // The first marker version, 1000004, is itself accepted; 0, 3 to 5 and everything else below
    // it are not.
    if (in.failed() || !(version == 1 || version == 2 || version >= kNoCornerWordVersion)) {
        error = "tile version " + std::to_string(version) + " cannot be read (only 1, 2 and 1000004 on)";
        // Versions 3 to 5 are the game's own tiles, whose header holds an id where this one holds
        // the size.
        if (version >= 3 && version <= 5)
            error += ": it is a tile of the game's tile editor, which opens it itself";
        return false;
    }
    const std::uint32_t width = in.u32(), height = in.u32();
    in.u32();  // The table follows the header directly; its stored offset is not used.
    const std::uint32_t recordSize = in.u32();
    in.u32();
    in.u32();
    const bool cornerWord = version < kNoCornerWordVersion;
    // Without the word both type and corners are 0, so such a file is read as a type 0 tile with
    // level corners.
    const std::uint32_t typeAndCorners = cornerWord ? in.u32() : 0;
    if (in.failed()) {
        error = "the header is cut short";
        return false;
    }
    // Comes before the two are multiplied, which keeps the cell count at 256 or less and the
    // allocations below small.
    if (width < 1 || width > kMaxCells || height < 1 || height > kMaxCells) {
        error = "the tile size " + std::to_string(width) + " x " + std::to_string(height) + " is not 1 to 16 cells a side";
        return false;
    }
    if (recordSize != kRecordSize) {
        error = "the cell record size is " + std::to_string(recordSize) + ", not 164";
        return false;
    }
    const int type = static_cast<int>(typeAndCorners >> 24);
    if (type != 0 && type != 1) {
        error = "unknown tile type " + std::to_string(type);
        return false;
    }
    TileRecord record;
    record.width = static_cast<int>(width);
    record.height = static_cast<int>(height);
    record.type = type;
    record.corners = {int(typeAndCorners & 3), int((typeAndCorners >> 2) & 3), int((typeAndCorners >> 4) & 3),
                      int((typeAndCorners >> 6) & 3)};

    const std::size_t cells = std::size_t(width) * height;
    // Tested before the staged cells are allocated, so a short file is refused early.
    if (in.remaining() < cells * kRecordSize) {
        error = "the cell table is cut short";
        return false;
    }
    std::vector<StagedCell> staged(cells);
    for (std::size_t c = 0; c < cells; ++c) {
        const int x = static_cast<int>(c % width), y = static_cast<int>(c / width);
        const std::string cell = describeCell(x, y);
        Record R;
        for (std::uint32_t& word : R)
            word = in.u32();
        if (in.failed()) {
            error = "the cell table is cut short";
            return false;
        }
        StagedCell& s = staged[c];
        if (type == 0) {
            // Only level 0 of the surface is read back; the records of the other levels are passed
            // over without checks.
            if (!unpack(bytes, size, R[0], R[6], R[12], s.level0, error, "surface level 0 of " + cell) ||
                !unpack(bytes, size, R[18], R[19], R[20], s.grass, error, "the grass of " + cell))
                return false;
            // The size needed depends on the file's version, so it is asked for here and again
            // when the cell is read into the surface.
            if (s.level0.size < TerrainSurface::readableLevelSize(version)) {
                error = "surface level 0 of " + cell + " is too short";
                return false;
            }
            if (!TerrainGrass::isReadable(s.grass.data.get(), s.grass.size, version)) {
                error = "the grass of " + cell + " is malformed";
                return false;
            }
        }
        // Reused for one list after another, because the parsed records go into the staged cell
        // and the raw bytes are done with.
        Bytes list;
        for (int k = 0; k < 4; ++k) {
            // A count of 0 means no section, so the list's offset and sizes are not looked at.
            if (R[21 + k] == 0)
                continue;
            const std::string what = "asset list " + std::to_string(k) + " of " + cell;
            if (!unpack(bytes, size, R[25 + k], R[29 + k], R[33 + k], list, error, what))
                return false;
            // All four lists go into the cell's one asset vector, and the list number is not
            // passed along.
            if (!parseAssetRecords(list.data.get(), list.size, R[21 + k], s.assets)) {
                error = what + " is cut short or malformed";
                return false;
            }
        }
        // Files without the corner word have no blueprint lists, so their words 37 to 40 are
        // ignored.
        if (cornerWord && R[37] != 0 && R[38] != 0) {
            const std::string what = "the blueprint list of " + cell;
            if (!unpack(bytes, size, R[38], R[39], R[40], list, error, what))
                return false;
            if (!parseBlueprintRecords(list.data.get(), list.size, R[37], s.blueprints)) {
                error = what + " is cut short or malformed";
                return false;
            }
        }
    }

    // Everything was read and checked: only now does the open tile give way.
    m_iWidth = record.width;
    m_iHeight = record.height;
    m_iType = record.type;
    m_corners = record.corners;
    // Without a document the size, type and corners are still taken over, but there is nothing to
    // fill and no image to take.
    if (m_pDocument == nullptr)
        return true;
    // Has to come before the loop, which reads the cells into the tile set up here.
    m_pDocument->newTile(record);
    for (std::size_t c = 0; c < cells; ++c) {
        const int x = static_cast<int>(c % width), y = static_cast<int>(c / width);
        StagedCell& s = staged[c];
        // With the surface inactive, its sections and the grass have been checked but are dropped;
        // assets and blueprints are added either way.
        if (type == 0 && m_pDocument->isSurfaceActive()) {
            m_pDocument->getSurface()->readCellLevel(s.level0.data.get(), s.level0.size, x, y, version);
            m_pDocument->getGrass()->readCell(s.grass.data.get(), s.grass.size, x, y, version);
        }
        m_pDocument->getEntities()->addCellAssets(x, y, s.assets);
        m_pDocument->getEntities()->addCellBlueprints(x, y, s.blueprints);
    }
    // Taken after the last cell, so the tile just loaded does not count as changed.
    keepImage();
    return true;
}

}  // namespace ordwright
