/*
 * Saves a tile to one binary file, loads it back, and lists, finds and deletes tile files. A file
 * holds a header, one header per cell and then the compressed sections, which the cell headers
 * point to by offset. Saving builds all of this in memory and hands it to StagedFiles, so a
 * failure leaves the old file in place. Loading checks every section it will use before it changes
 * the open tile, then decodes the sections again and passes them to the surface, grass and
 * entities that the callback supplies.
 */
#include "TileEditorCommon/FileManager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "TileEditorCommon/CornerPermutations.h"
#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/StagedFiles.h"
#include "TileEditorCommon/TerrainGrass.h"
#include "TileEditorCommon/TerrainSurface.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Terrain/TileFormat.h"

namespace tilebuilder {

namespace fs = std::filesystem;

namespace {

// A tile file larger than this is not read (a 64 x 64 tile stays far below it).
constexpr std::uintmax_t kMaxFileSize = 512u << 20;

// Only paths that start with '$' are expanded; others, and all paths while there is no directory
// manager, pass through as they are.
std::string expanded(const std::string& path)
{
    if (!path.empty() && path[0] == '$' && g_vorlixDirectoryManager != nullptr)
        return g_vorlixDirectoryManager->expandPath(path);
    return path;
}

bool endsWithTile(const std::string& name)
{
    // Keeps the substr below from starting before the name's beginning.
    if (name.size() < 5) return false;
    std::string end = name.substr(name.size() - 5);
    // tolower is undefined for negative values, which a plain char can hold, so the bytes go in as
    // unsigned.
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return end == ".tile";
}

// The file's bytes, or nothing when it cannot be read or is too large to be a tile.
std::shared_ptr<FileRead> readTileFile(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    // The size is checked before reading, so an oversized file costs no memory.
    if (error || size > kMaxFileSize) return nullptr;
    std::shared_ptr<FileRead> file = readFileToMemory(path);
    return file->data ? file : nullptr;
}

// In these versions a clutter section starts with a table before its samples.
bool hasClutterTable(std::uint32_t version) { return version >= 2 && version < tile::kBorderlessVersion; }

bool clutterSectionIsSound(const std::uint8_t* data, std::size_t size, std::uint32_t version)
{
    const std::size_t samples = std::size_t(tile::ClutterTileSamples) * tile::ClutterTileSamples;
    if (!hasClutterTable(version)) return size >= samples;
    // The first byte counts the table's entries of 17 bytes each: with a count of 3 the section
    // needs 1 + 51 bytes plus the samples. The size is tested first because an empty section has
    // no first byte.
    return size > 0 && size >= 1 + 17 * std::size_t(data[0]) + samples;
}

bool mipSectionIsSound(std::size_t size, std::uint32_t version)
{
    const bool borderless = version > tile::kBorderlessVersion;
    const std::size_t n = borderless ? 32 : 33, m = borderless ? 64 : 65;
    return size >= 8 * (n * n + m * m);
}

// A trial run that reads the records and throws them away. A count larger than the section can
// hold fails here, before any entity has been created.
bool recordsAreSound(const std::uint8_t* data, std::size_t size, std::uint32_t count, std::uint32_t version, bool assets)
{
    tile::ByteCursor cursor(data, size);
    tile::AssetRecord asset;
    tile::BlueprintRecord blueprint;
    for (std::uint32_t i = 0; i < count; ++i) {
        const bool ok = assets ? tile::readAssetRecord(cursor, version, asset) : tile::readBlueprintRecord(cursor, blueprint);
        if (!ok) return false;
    }
    return true;
}

// Tells the callbacks of visitCellSections which section they have, and load which message to
// give.
enum class SectionKind { Mip, Clutter, Assets, Blueprints };

// Hands each section the load reads from one cell, in the load's order, to `decode`(section)
// and then, when it decoded, to `use`(kind, size, record count, size class). Returns the kind of
// the first section that does not decode or that `use` refuses, or nothing when all went through.
template <typename Decode, typename Use>
std::optional<SectionKind> visitCellSections(const tile::CellHeader& h, bool terrain, Decode decode, Use use)
{
    if (terrain) {
        // `use` runs only after `decode` succeeded, since it looks at the bytes decode has just
        // left in the work buffer. Only the first mip is read, although save writes all levels.
        if (!decode(h.mips[0]) || !use(SectionKind::Mip, h.mips[0].size, 0u, 0)) return SectionKind::Mip;
        if (!decode(h.clutter) || !use(SectionKind::Clutter, h.clutter.size, 0u, 0)) return SectionKind::Clutter;
    }
    for (int j = 0; j < tile::kAssetDetailLevels; ++j) {
        const std::uint32_t count = h.assetCount[std::size_t(j)];
        // save adds no bytes for an empty list, so there is nothing to decode.
        if (count == 0) continue;
        if (!decode(h.assets[std::size_t(j)]) || !use(SectionKind::Assets, h.assets[std::size_t(j)].size, count, j))
            return SectionKind::Assets;
    }
    // An offset of 0 would point at the file's own header and is taken as no list.
    if (h.blueprintCount > 0 && h.blueprintList.offset != 0) {
        if (!decode(h.blueprintList) || !use(SectionKind::Blueprints, h.blueprintList.size, h.blueprintCount, 0))
            return SectionKind::Blueprints;
    }
    return std::nullopt;
}

// The same words serve for a section that decodes but fails its content check.
const char* undecodable(SectionKind kind)
{
    switch (kind) {
    case SectionKind::Mip: return "a surface section does not decode";
    case SectionKind::Clutter: return "a clutter section does not decode";
    case SectionKind::Assets: return "an asset section does not decode";
    case SectionKind::Blueprints: break;
    }
    return "a blueprint section does not decode";
}

}  // namespace

bool FileManager::isValidSaveName(const std::string& name)
{
    // "." and ".." name folders, not files.
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    // Read as unsigned so that the bytes of UTF-8 letters, 0x80 and above, do not turn negative
    // and count as control characters. Separators and colons are refused because they would let
    // the name lead out of the folder.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

std::string FileManager::normaliseTileName(const std::string& name)
{
    // The ending is matched in any case but written in lower case: "Hill.TILE" and "Hill" both
    // become "Hill.tile".
    if (endsWithTile(name)) return name.substr(0, name.size() - 5) + ".tile";
    return name + ".tile";
}

int FileManager::cornerPermutationIndex() const
{
    return int(getCornerPermutationIndex(cornerNE, cornerNW, cornerSW, cornerSE));
}

// ---- Save ----------------------------------------------------------------------------------------

bool FileManager::save(const std::string& name, const std::string& folder, const TileParts& parts)
{
    StagedFiles staged;
    // Committed only when staging went well; otherwise the target file is not replaced.
    return save(name, folder, parts, staged) && staged.commit();
}

// Only stages the file: the caller has to commit `staged`, and can put other files in it first so
// that they are committed along with the tile.
bool FileManager::save(const std::string& name, const std::string& folder, const TileParts& parts, StagedFiles& staged)
{
    // Comes before the fields are set, so a refused name leaves the current file name and folder
    // as they were.
    if (!isValidSaveName(name)) {
        LOG_ERROR("Refused to save a tile under the name '", printablePath(name), "'");
        return false;
    }
    fileName = name;
    directory = folder;
    logInfo("Saving: ", name, " Dir: ", folder);
    logInfo("Size: ", width, ", ", height);
    logInfo("Type: ", type);
    logInfo("Perm: ", cornerPermutationIndex());
    logInfo("Tile UUID: {", uuid.toString(), "}");
    logInfo("Creator ID: ", creatorId);

    const std::string path = expanded(folder + "/" + name);
    const bool terrain = type == tile::TileType_Terrain;
    // A negative size would become a huge unsigned number, so it counts as 0.
    const std::uint32_t cellsX = std::uint32_t(std::max(0, width)), cellsY = std::uint32_t(std::max(0, height));
    const std::uint32_t cellCount = cellsX * cellsY;
    const std::uint32_t cellHeadersOffset = std::uint32_t(tile::kHeaderOffset + tile::kHeaderSize);
    // Offsets count from the start of the file: header, then cell headers, then data.
    const std::uint32_t dataOffset = cellHeadersOffset + tile::kCellHeaderSize * cellCount;

    // The sections go straight after room left for the headers, so the file is assembled in one
    // buffer and written from it.
    std::vector<tile::CellHeader> cells(cellCount);
    // Starts with zeroed room for all headers, which are filled in last, when the section offsets
    // are known.
    std::vector<std::uint8_t> file(dataOffset);
    // Work buffers are written before they are read: no need to clear them.
    const auto raw = std::make_unique_for_overwrite<std::uint8_t[]>(tile::kSectionLimit);
    const auto packed = std::make_unique_for_overwrite<std::uint8_t[]>(tile::kSectionLimit);
    // Sorted by cell once, so the writers below need not search all entities for every cell.
    // Without entities each cell gets an empty list.
    const Entities::CellMembers members = parts.entities ? parts.entities->cellMembers(int(cellsX), int(cellsY))
                                                         : Entities::CellMembers(cellCount);
    // The first failure clears this, ends both cell loops and prevents anything from being staged.
    bool sound = true;
    // Compresses what the caller has just written to `raw` and adds it to the file. The offset is
    // taken before the insert, while the end of the file is still the section's start.
    const auto append = [&](std::size_t size, tile::Section& section) {
        section.offset = std::uint32_t(file.size());
        section.size = std::uint32_t(size);
        const std::size_t compressed = tile::compressSection(raw.get(), size, packed.get(), tile::kSectionLimit);
        // A compressed size of 0 means the section could not be packed.
        if (compressed == 0) sound = false;
        section.compressedSize = std::uint32_t(compressed);
        file.insert(file.end(), packed.get(), packed.get() + compressed);
    };
    for (std::uint32_t y = 0; y < cellsY && sound; ++y) {
        for (std::uint32_t x = 0; x < cellsX && sound; ++x) {
            tile::CellHeader& h = cells[y * cellsX + x];
            const std::vector<std::size_t>& inCell = members[y * cellsX + x];
            if (terrain) {
                for (int k = 0; k < tile::kMipLevels; ++k) {
                    const std::size_t size =
                        parts.surface ? parts.surface->writeMip(raw.get(), tile::kSectionLimit, int(x), int(y), k) : 0;
                    // A terrain tile cannot be saved without a surface, nor without grass further
                    // down, because a missing part gives size 0. Entities are optional.
                    if (size == 0) sound = false;
                    append(size, h.mips[std::size_t(k)]);
                }
                const std::size_t size = parts.grass ? parts.grass->writeCell(raw.get(), tile::kSectionLimit, int(x), int(y)) : 0;
                if (size == 0) sound = false;
                append(size, h.clutter);
            }
            for (int j = 0; j < tile::kAssetDetailLevels; ++j) {
                std::uint32_t count = 0;
                const std::size_t size =
                    parts.entities ? parts.entities->writeCellAssets(raw.get(), tile::kSectionLimit, int(x), int(y), j, count, inCell)
                                   : 0;
                tile::Section& section = h.assets[std::size_t(j)];
                h.assetCount[std::size_t(j)] = count;
                if (count > 0) {
                    append(size, section);
                } else {
                    // An empty list still records where it would have been, but adds no bytes;
                    // load skips it by its count.
                    section.offset = std::uint32_t(file.size());
                    section.size = std::uint32_t(size);
                }
            }
            std::uint32_t count = 0;
            const std::size_t size =
                parts.entities ? parts.entities->writeCellBlueprints(raw.get(), tile::kSectionLimit, int(x), int(y), count, inCell)
                               : 0;
            h.blueprintCount = count;
            if (count > 0) {
                append(size, h.blueprintList);
            } else {
                h.blueprintList.offset = std::uint32_t(file.size());
            }
        }
    }
    if (!sound) {
        LOG_ERROR("Could not write the sections of tile '", printablePath(name), "'.");
        return false;
    }

    tile::Header header;
    header.uuid = uuid;
    header.creatorId = creatorId;
    header.width = cellsX;
    header.height = cellsY;
    header.cellHeadersOffset = cellHeadersOffset;
    header.cellHeaderSize = tile::kCellHeaderSize;
    header.dataOffset = dataOffset;
    // Counts the bytes as stored, after compression.
    header.totalDataSize = std::uint32_t(file.size() - dataOffset);
    header.typeAndCorners = tile::packTypeAndCorners({type, cornerNE, cornerNW, cornerSW, cornerSE});
    // The writer covers exactly the room reserved at the front. Magic, version, header and cell
    // headers must follow in this order, because load reads them one after the other.
    tile::ByteWriter writer(file.data(), dataOffset);
    writer.u32(tile::kMagic);
    writer.u32(tile::kCurrentVersion);
    tile::writeHeader(writer, header);
    for (const tile::CellHeader& cell : cells) tile::writeCellHeader(writer, cell);

    // The old file stays whole until the new one is complete beside it.
    if (!staged.write(path, file.data(), file.size())) {
        LOG_ERROR("Could not open file '", name, "' for writing.");
        return false;
    }
    return true;
}

// ---- Load ----------------------------------------------------------------------------------------

bool FileManager::load(const std::string& path, const OpenTileFunction& openTile)
{
    logInfo("Loading: ", path);
    // "a/b/Hill.tile" splits into folder "a/b" and name "Hill.tile"; without a slash the folder is
    // empty.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    const std::shared_ptr<FileRead> read = readTileFile(expanded(path));
    if (!read) {
        logInfo("Failed to read file: ", path);
        return false;
    }
    // A view of the bytes owned by `read`, which has to live until the last section has been
    // decoded.
    const struct {
        const std::uint8_t* data;
        std::size_t size;
    } file{reinterpret_cast<const std::uint8_t*>(read->data), read->size};
    tile::ByteCursor cursor(file.data, file.size);
    if (cursor.u32() != tile::kMagic || cursor.failed()) {
        logInfo("Failed to read magicnumber: ", path);
        return false;
    }
    const std::uint32_t version = cursor.u32();
    tile::Header header;
    if (version >= 5 && version <= tile::kBorderlessVersion) {
        header = tile::readHeader(cursor);
    } else {
        // Versions 3 and 4 store the UUID and creator ahead of the size. A file read here without
        // them gets a new random UUID at each load, so its identity does not last until it is
        // saved.
        if (version == 3 || version == 4) {
            header.uuid = cursor.uuid();
            header.creatorId = cursor.u64();
        } else {
            header.uuid = Uuid::generateRandom();
            header.creatorId = 0;
        }
        header.width = cursor.u32();
        header.height = cursor.u32();
        header.cellHeadersOffset = cursor.u32();
        header.cellHeaderSize = cursor.u32();
        header.dataOffset = cursor.u32();
        header.totalDataSize = cursor.u32();
        if (version <= tile::kBorderlessVersion) header.typeAndCorners = cursor.u32();
    }
    // Logs the reason and returns false, so a check can report and leave in one statement.
    const auto refuse = [&path](const char* why) {
        LOG_ERROR("Damaged tile '", printablePath(path), "': ", why);
        return false;
    };
    if (cursor.failed()) return refuse("it ends inside its header");
    // The limit on the sides also bounds the cell count, and with it the memory taken for the cell
    // headers below.
    if (header.width < 1 || header.height < 1 || header.width > std::uint32_t(kMaxTileSide) ||
        header.height > std::uint32_t(kMaxTileSide))
        return refuse("its size is out of range");
    // The cell headers are read from where the cursor stands, so the stored offset has to agree
    // with it.
    if (cursor.position() != header.cellHeadersOffset) return refuse("the cell headers are not where the header says");
    if (header.cellHeaderSize != tile::kCellHeaderSize) return refuse("its cell headers have the wrong size");
    const tile::TypeAndCorners typeAndCorners = tile::unpackTypeAndCorners(header.typeAndCorners);

    // Widened before multiplying, so the product is not limited to 32 bits.
    const std::size_t cellCount = std::size_t(header.width) * header.height;
    std::vector<tile::CellHeader> cells(cellCount);
    for (tile::CellHeader& cell : cells) cell = tile::readCellHeader(cursor);
    if (cursor.failed()) return refuse("it ends inside its cell headers");

    // Summed in 64 bits: a few large 32-bit counts could otherwise wrap round to a small total and
    // pass the limit.
    std::uint64_t objects = 0;
    for (const tile::CellHeader& cell : cells) {
        for (std::uint32_t count : cell.assetCount) objects += count;
        objects += cell.blueprintCount;
    }
    if (objects > kMaxObjects) return refuse("it places too many objects");

    // Every section is decoded and checked before anything open changes; the parts get each one
    // decoded again, from the same work buffer, once all of them are known to be sound.
    const bool terrain = typeAndCorners.type == tile::TileType_Terrain;
    // The work buffer holds the largest section the load reads, never more than the section
    // limit: a small tile does not pay for a whole one.
    std::size_t workSize = 1;
    // A first walk that decodes nothing and only finds the largest size. Both callbacks return
    // true so that no section is left out.
    for (const tile::CellHeader& cell : cells) {
        const auto measure = [&](const tile::Section& section) {
            // A section that claims more than the limit does not enlarge the buffer; decode then
            // refuses it for being larger than workSize.
            workSize = std::max<std::size_t>(workSize, std::min<std::size_t>(section.size, tile::kSectionLimit));
            return true;
        };
        visitCellSections(cell, terrain, measure, [](SectionKind, std::size_t, std::uint32_t, int) { return true; });
    }
    const auto work = std::make_unique_for_overwrite<std::uint8_t[]>(workSize);
    // Both passes read decoded bytes through this pointer. Each decode overwrites the section
    // before it, so a section must be used up before the next one is decoded.
    const std::uint8_t* data = work.get();
    const auto decode = [&](const tile::Section& section) {
        // The offset is compared first, so the subtraction cannot go below zero; adding offset and
        // size instead could wrap in 32 bits.
        if (section.offset > file.size || section.compressedSize > file.size - section.offset || section.size > workSize)
            return false;
        return tile::decompressSection(file.data + section.offset, section.compressedSize, work.get(), section.size);
    };
    // The checking pass: the first bad section of any cell ends the load with the open tile
    // unchanged.
    for (const tile::CellHeader& cell : cells) {
        const std::optional<SectionKind> bad =
            visitCellSections(cell, terrain, decode, [&](SectionKind kind, std::size_t size, std::uint32_t count, int) {
                switch (kind) {
                case SectionKind::Mip: return mipSectionIsSound(size, version);
                case SectionKind::Clutter: return clutterSectionIsSound(data, size, version);
                case SectionKind::Assets: return recordsAreSound(data, size, count, version, true);
                case SectionKind::Blueprints: break;
                }
                return recordsAreSound(data, size, count, version, false);
            });
        if (bad) return refuse(undecodable(*bad));
    }

    TileDescription description;
    description.width = std::int32_t(header.width);
    description.height = std::int32_t(header.height);
    description.type = typeAndCorners.type;
    description.cornerNE = typeAndCorners.ne;
    description.cornerNW = typeAndCorners.nw;
    description.cornerSW = typeAndCorners.sw;
    description.cornerSE = typeAndCorners.se;
    description.directory = folder;
    description.fileName = name;
    description.uuid = header.uuid;
    description.creatorId = header.creatorId;
    logInfo("Loading: ", name);
    logInfo("Tile File Version: ", version);
    logInfo("Size: ", description.width, ", ", description.height);
    logInfo("Type: ", description.type);
    logInfo("Perm: ", getCornerPermutationIndex(description.cornerNE, description.cornerNW, description.cornerSW,
                                               description.cornerSE));
    logInfo("Tile UUID: {", description.uuid.toString(), "}");
    logInfo("Creator ID: ", description.creatorId);

    // From here on the open tile changes. The description is set before openTile runs, so the
    // callback already finds the new size and name in this object.
    static_cast<TileDescription&>(*this) = description;
    // Without a callback all parts are empty: the description is loaded, and the sections are
    // decoded but go nowhere.
    const TileParts parts = openTile ? openTile(description) : TileParts{};
    for (std::uint32_t y = 0; y < header.height; ++y) {
        for (std::uint32_t x = 0; x < header.width; ++x) {
            const int cx = int(x), cy = int(y);
            // The result can be ignored, because the same sections passed the same decoding above
            // and this `use` refuses none.
            visitCellSections(cells[y * header.width + x], terrain, decode,
                              [&](SectionKind kind, std::size_t size, std::uint32_t count, int) {
                                  switch (kind) {
                                  case SectionKind::Mip:
                                      if (parts.surface) parts.surface->readMip(data, size, cx, cy, version);
                                      break;
                                  case SectionKind::Clutter:
                                      if (parts.grass) parts.grass->readCell(data, size, cx, cy, version);
                                      break;
                                  case SectionKind::Assets:
                                      if (parts.entities) parts.entities->readCellAssets(data, size, cx, cy, count, version);
                                      break;
                                  case SectionKind::Blueprints:
                                      if (parts.entities) parts.entities->readCellBlueprints(data, size, cx, cy, count);
                                      break;
                                  }
                                  return true;
                              });
        }
    }
    return true;
}

// ---- Listing, deleting and header probes -------------------------------------------------------

std::vector<std::string> FileManager::getGameTiles()
{
    std::vector<std::string> paths;
    std::error_code error;
    // With an error code a missing folder gives an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(expanded("$GAME_DATA/Terrain/Tiles"), error)) {
        if (entry.is_regular_file(error) && endsWithTile(entry.path().filename().string()))
            paths.push_back(fs::absolute(entry.path(), error).string());
    }
    // Directories are listed in no particular order, so sorting keeps the list steady between
    // calls.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Looks exactly one level down: user tiles lie in subfolders of the tile folder, and files
// directly in it are not listed.
std::vector<std::string> FileManager::getUserTiles()
{
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& folder : fs::directory_iterator(g_tilesFolder, error)) {
        // Linked folders are skipped, so the listing stays within the tile folder itself.
        if (!folder.is_directory(error) || folder.is_symlink(error)) continue;
        // A separate code, so trouble in one folder does not mix with the state of the outer walk.
        std::error_code inner;
        for (const auto& entry : fs::directory_iterator(folder.path(), inner)) {
            if (entry.is_regular_file(inner) && endsWithTile(entry.path().filename().string()))
                paths.push_back(fs::absolute(entry.path(), inner).string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The first match in directory order wins. `folder` is written only when the result is true.
bool FileManager::findUserTileFolder(const std::string& fileName, std::string& folder)
{
    std::error_code error;
    for (const auto& sub : fs::directory_iterator(g_tilesFolder, error)) {
        if (!sub.is_directory(error) || sub.is_symlink(error)) continue;
        const fs::path candidate = sub.path() / fileName;
        if (fs::is_regular_file(candidate, error)) {
            folder = sub.path().string();
            return true;
        }
    }
    return false;
}

bool FileManager::deleteTile(const std::string& path)
{
    std::error_code error;
    const fs::path tiles = fs::weakly_canonical(g_tilesFolder, error);
    // Resolves ".." and links, so the comparison below sees the real location and not just the
    // spelling of the path.
    const fs::path tilePath = fs::weakly_canonical(expanded(path), error);
    const fs::path folder = tilePath.parent_path();
    // Only a tile's own folder directly inside the user's tile folder is removed.
    if (error || g_tilesFolder.empty() || folder.parent_path() != tiles || !fs::is_directory(folder, error) ||
        fs::is_symlink(fs::path(expanded(path)).parent_path(), error)) {
        LOG_ERROR("Refused to delete tile '", printablePath(path), "': it is not a user tile");
        return false;
    }
    // Removes the whole folder with everything in it: deleting "Hill/Hill.tile" also deletes
    // whatever else lies in "Hill". A file directly in the tile folder was refused above, since
    // its parent is the tile folder itself.
    fs::remove_all(folder, error);
    if (error) {
        LOG_ERROR("Could not delete tile '", printablePath(path), "': ", error.message());
        return false;
    }
    return true;
}

namespace {

// Reads the magic, the version and `extra` header bytes; false (with the error given) otherwise.
bool probeHeader(const std::string& path, std::size_t extra, std::vector<std::uint8_t>& bytes, bool quoted)
{
    std::ifstream stream(expanded(path), std::ios::binary);
    // Zero-filled, so the bytes a short file does not supply have a defined value.
    bytes.assign(8 + extra, 0);
    if (stream) stream.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // A read that hits the end of the file puts the stream in a failed state, and gcount then
    // tells how much arrived; it is 0 when the file did not open.
    const std::size_t got = stream ? bytes.size() : std::size_t(stream.gcount());
    tile::ByteCursor cursor(bytes.data(), got);
    if (cursor.u32() != tile::kMagic) {
        if (quoted)
            LOG_ERROR("Failed to read magicnumber: '", printablePath(path), "'");
        else
            LOG_ERROR("Failed to read magicnumber: ", printablePath(path));
        return false;
    }
    const std::uint32_t version = cursor.u32();
    // Files up to version 2 carry no UUID or creator to read.
    if (version <= 2 || version > tile::kBorderlessVersion) {
        LOG_ERROR("Old tile. Please upgrade me!");
        return false;
    }
    // A file that ends before the wanted bytes fails here without a message of its own.
    return got == bytes.size();
}

}  // namespace

// Reads just the start of the file, so it is cheap compared with a load. Any failure gives a
// default Uuid.
Uuid FileManager::readTileUuid(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!probeHeader(path, Uuid::kSize, bytes, false)) return Uuid();
    // The first 8 bytes are the magic and the version.
    tile::ByteCursor cursor(bytes.data() + 8, Uuid::kSize);
    return cursor.uuid();
}

std::uint64_t FileManager::readTileCreatorId(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    // All bits set marks a failure, since 0 is the creator that load gives to files without one.
    if (!probeHeader(path, Uuid::kSize + 8, bytes, true)) return ~std::uint64_t(0);
    // The creator follows directly after the UUID.
    tile::ByteCursor cursor(bytes.data() + 8 + Uuid::kSize, 8);
    return cursor.u64();
}

}  // namespace tilebuilder
