// The list parsers of the shape database: blocks, parts and rotation sets.
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Constants/ProjectileFiles.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeDataReader.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

using namespace shapejson;

namespace {

constexpr const char* kErrorTexture = "$GAME_DATA/Textures/error.tga";
// Lies outside the accepted tilings 1, 2, 4, 8 and 16, so it can mark a missing or unaccepted
// value until parseBlockElement puts 4 in its place.
constexpr std::uint8_t kTilingNotGiven = 255;

// A uuid is accepted when it parses and its version nibble is 1 to 5.
std::optional<Uuid> readShapeUuid(const Json::Value& element, std::string& text)
{
    const Json::Value& value = element.isObject() ? element["uuid"] : Json::Value::nullSingleton();
    // The text is filled before any check can fail, so the caller can quote the value in its error
    // message even when it was not a string.
    text = value.isString() ? value.asString() : (value.isNull() ? std::string() : compactJson(value));
    if (!value.isString() && !value.isNull())
        return std::nullopt;
    std::optional<Uuid> uuid = tryUuidFromString(text);
    if (!uuid)
        return std::nullopt;
    // The version is the high half of byte 6: a byte of 0x4A gives 4.
    const int version = (*uuid)[6] >> 4;
    if (version < 1 || version > 5)
        return std::nullopt;
    return uuid;
}

// Texture paths are kept for the renderer; one that would leave its content's folder is
// replaced by the error texture.
std::string readTexturePath(const Json::Value& element, const char* key)
{
    std::string path = readText(element, key, kErrorTexture);
    // A leading slash or a colon anywhere refuses the path, which covers absolute paths and drive
    // letters.
    bool escapes = path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos;
    std::size_t start = 0;
    // Walks the path part by part, split at either kind of slash, and refuses a part that is
    // exactly "..". In "a/../b" the second part runs from 2 to 4 and is refused, while "a/..b" has
    // a part of three characters and is kept. Setting start past the end of the path stops the
    // loop.
    while (!escapes && start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        escapes = end - start == 2 && path.compare(start, 2, "..") == 0;
        start = end + 1;
    }
    if (escapes) {
        logErrorAt(ShapeManager::kLogSource, __LINE__, 0u, "Texture path leaves its content folder: '" + path + "'");
        return kErrorTexture;
    }
    return path;
}

// The nine values are read row by row and must form a pure rotation for the quaternion to match
// them, since quat_cast does not orthonormalise.
glm::quat quatFromRows(const float rows[9])
{
    // glm matrices are built from columns.
    const glm::mat3 m(rows[0], rows[3], rows[6], rows[1], rows[4], rows[7], rows[2], rows[5], rows[8]);
    return glm::quat_cast(m);
}

// +90 degrees about X: rows (1, 0, 0), (0, 0, -1), (0, 1, 0).
glm::quat defaultPartPreviewRotation()
{
    const float rows[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    return quatFromRows(rows);
}

// One row of the part type table. parsePartElement adds the flags to the entry, keeps the key's
// value as type data, and writes motorType, when given, into that data as "type".
struct TypeKey {
    const char* key;
    std::uint32_t flags;
    // Engines whose kind the key already names.
    const char* motorType;
};

// Tested in this order; the first present key wins. "harvest" sets no flag.
constexpr TypeKey kTypeKeys[] = {
    {"bearing", ShapeFlag_Joint | ShapeFlag_Bearing, nullptr},
    {"spring", ShapeFlag_Joint | ShapeFlag_Spring, nullptr},
    {"piston", ShapeFlag_Joint | ShapeFlag_Piston, nullptr},
    {"engine", ShapeFlag_Engine, nullptr},
    {"electricEngine", ShapeFlag_Engine, "Electric"},
    {"gasEngine", ShapeFlag_Engine, "Petrol"},
    {"steering", ShapeFlag_Steering, nullptr},
    {"seat", ShapeFlag_Seat, nullptr},
    {"thruster", ShapeFlag_Thruster, nullptr},
    {"preview", ShapeFlag_Preview, nullptr},
    {"particlePreview", ShapeFlag_Preview, nullptr},
    {"timedjoint", ShapeFlag_Controller, nullptr},
    {"timedJoint", ShapeFlag_Controller, nullptr},
    {"controller", ShapeFlag_Controller, nullptr},
    {"button", ShapeFlag_Button, nullptr},
    {"sensor", ShapeFlag_Sensor, nullptr},
    {"lever", ShapeFlag_Lever, nullptr},
    {"radio", ShapeFlag_Radio, nullptr},
    {"horn", ShapeFlag_Horn, nullptr},
    {"tone", ShapeFlag_Tone, nullptr},
    {"logic", ShapeFlag_Logic, nullptr},
    {"timer", ShapeFlag_Timer, nullptr},
    {"spotlight", ShapeFlag_SpotLight, nullptr},
    {"spotLight", ShapeFlag_SpotLight, nullptr},
    {"pointlight", ShapeFlag_PointLight, nullptr},
    {"pointLight", ShapeFlag_PointLight, nullptr},
    {"chest", ShapeFlag_Chest, nullptr},
    {"harvest", 0, nullptr},
    {"simpleInteractive", ShapeFlag_SimpleInteractive, nullptr},
    {"scripted", ShapeFlag_Scripted, nullptr},
};

// An axis name the map does not hold gives (1, 1, 1).
Vec3i axisFromName(const std::string& name)
{
    auto found = axisNameMap.find(name);
    return found == axisNameMap.end() ? Vec3i(1, 1, 1) : found->second;
}

}  // namespace

// Packs material and tiling into one number: a base of 0, 5 or 10 for the material plus the power
// of two of the tiling. Glass with tiling 8 gives 10 + 3 = 13. A tiling outside the list counts as
// 4.
std::int32_t blockMaterialGroup(std::uint8_t materialKind, std::uint8_t tiling)
{
    const std::int32_t base = materialKind == BlockMaterial_Alpha ? 5 : (materialKind == BlockMaterial_Glass ? 10 : 0);
    std::int32_t step = 2;
    switch (tiling) {
    case 1: step = 0; break;
    case 2: step = 1; break;
    case 8: step = 3; break;
    case 16: step = 4; break;
    default: break;
    }
    return base + step;
}

// Inverse of blockMaterialGroup: group 13 is glass with 1 << 3 = 8. Groups 15 and 16, which
// blockMaterialGroup does not produce, give tilings 32 and 64. Outside 0 to 16 both outputs keep
// the caller's values, so set them beforehand.
void blockMaterialFromGroup(std::int32_t group, std::uint8_t& materialKind, std::uint8_t& tiling)
{
    std::int32_t first;
    if (group >= 0 && group <= 4) {
        materialKind = BlockMaterial_Opaque;
        first = 0;
    } else if (group >= 5 && group <= 9) {
        materialKind = BlockMaterial_Alpha;
        first = 5;
    } else if (group >= 10 && group <= 16) {
        materialKind = BlockMaterial_Glass;
        first = 10;
    } else {
        return;
    }
    tiling = static_cast<std::uint8_t>(1u << (group - first));
}

// A missing list counts as success. The first element that fails ends the parse with false, but
// blocks added before it stay registered.
bool ShapeManager::parseBlockList(const Json::Value& root, std::int32_t source)
{
    const Json::Value& list = root.isObject() ? root["blockList"] : Json::Value::nullSingleton();
    if (list.isNull())
        return true;
    if (!list.isArray()) {
        recordError("Invalid blockList: " + compactJson(list).substr(0, 64));
        return false;
    }
    for (const Json::Value& element : list) {
        // Blocks need the set named "SquareBlockY"; if it is unknown, the name is bound to set 0
        // for good. parseRotationSets skips names already taken, so rotation sets must be read
        // before the first block for a set of that name to take effect.
        auto rotation = m_rotationNameMap.find("SquareBlockY");
        if (rotation == m_rotationNameMap.end())
            rotation = m_rotationNameMap.emplace("SquareBlockY", 0).first;
        if (!parseBlockElement(element, source, rotation->second))
            return false;
    }
    return true;
}

// Returns false only for errors that should end the list. Everything is collected in a local entry
// first, so a block with a bad value leaves no entry, texture or index behind.
bool ShapeManager::parseBlockElement(const Json::Value& element, std::int32_t source, std::int32_t rotationSet)
{
    std::string uuidText;
    const std::optional<Uuid> uuid = readShapeUuid(element, uuidText);
    if (!uuid) {
        recordError("Invalid UUID '" + uuidText + "'.");
        return false;
    }

    ShapeEntry entry;
    entry.m_uuid = *uuid;
    std::uint8_t tiling = kTilingNotGiven;
    std::string textures[3];
    try {
        // The whole value decides: 260 is not taken for 4 by dropping its high bits.
        const double tilingValue = readNumber(element, "tiling", kTilingNotGiven);
        // Any other number, such as 3, keeps the not-given marker and is later treated like a
        // missing tiling.
        if (tilingValue == 1 || tilingValue == 2 || tilingValue == 4 || tilingValue == 8 || tilingValue == 16)
            tiling = static_cast<std::uint8_t>(tilingValue);
        entry.m_qualityLevel = readInt(element, "qualityLevel", 3);
        entry.m_physicsMaterial = readText(element, "physicsMaterial", "Wood");
        entry.m_color = colorFromHexString(readText(element, "color", "ffffff"));
        entry.m_density = static_cast<float>(readNumber(element, "density", 500.0));
        // Alpha wins when both are set, and "glass" is then not read at all, so its type goes
        // unchecked.
        if (readBool(element, "alpha", false))
            entry.m_materialKind = BlockMaterial_Alpha;
        else if (readBool(element, "glass", false))
            entry.m_materialKind = BlockMaterial_Glass;
        else
            entry.m_materialKind = BlockMaterial_Opaque;
        textures[0] = readTexturePath(element, "dif");
        textures[1] = readTexturePath(element, "asg");
        textures[2] = readTexturePath(element, "nor");
    } catch (const ShapeDataTypeError& error) {
        recordError(std::string("Invalid value in block with UUID: '") + uuidText + "': " + error.what());
        return false;
    } catch (const Json::Exception& error) {
        recordError(std::string("Invalid value in block with UUID: '") + uuidText + "': " + error.what());
        return false;
    }
    entry.m_tiling = tiling;
    entry.m_flags = ShapeFlag_Block | ShapeFlag_Box;
    entry.m_margin = 0.16f;
    entry.m_rotationSet = rotationSet;
    entry.m_previewRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    entry.m_stickyFaces = CellFace::All;
    entry.m_size = Vec3i(1, 1, 1);
    entry.m_source = source;

    // Block indices run from 0 to 255. The test comes before addShapeEntry so that a block without
    // a free index is not entered in the shape map.
    if (m_blockInfos.size() >= 256) {
        recordError("Too many types of blocks! (Max 255)");
        return false;
    }
    // An entry that is not added gets no textures and no block index, yet the list carries on with
    // the next element.
    if (!addShapeEntry(entry))
        return true;

    // The entry was added with the marker still in it, so the value in m_shapeMap has to be
    // corrected along with the local one. The local one then selects the texture lists and the
    // material group below.
    if (tiling == kTilingNotGiven) {
        tiling = 4;
        m_shapeMap[entry.m_uuid].m_tiling = tiling;
        logWarningAt(kLogSource, __LINE__, 0u,
                     "Textures with uuid " + entry.m_uuid.toString() +
                         " missing tiling settings in Json. Will default to 4x4.");
    }
    // Each tiling class keeps three parallel lists, one per texture kind. The index is taken from
    // the first list and used for all three, so they must grow together. With two blocks already
    // in the class the new index is 2, and another class may use the same number.
    auto& classLists = m_blockTexturePaths[tilingClass(tiling)];
    const std::int32_t textureIndex = static_cast<std::int32_t>(classLists[0].size());
    for (int kind = 0; kind < 3; ++kind)
        classLists[kind].push_back(textures[kind]);

    // The index is the position the block is about to take in m_blockInfos, so it must be read
    // before push_back. Adding to one container without the other would make m_blockIndexMap point
    // at the wrong block.
    const std::int32_t blockIndex = static_cast<std::int32_t>(m_blockInfos.size());
    m_blockIndexMap[entry.m_uuid] = blockIndex;
    m_blockInfos.push_back(BlockInfo{entry.m_qualityLevel, entry.m_materialKind, textureIndex,
                                     blockMaterialGroup(entry.m_materialKind, tiling)});
    return true;
}

// Like parseBlockList, accepts a missing list and stops at the first failing part, keeping those
// already added.
bool ShapeManager::parsePartList(const Json::Value& root, std::int32_t source)
{
    const Json::Value& list = root.isObject() ? root["partList"] : Json::Value::nullSingleton();
    if (list.isNull())
        return true;
    if (!list.isArray()) {
        recordError("Invalid partList: " + compactJson(list).substr(0, 64));
        return false;
    }
    // The rotation sets should be loaded by now, with one called "Default". Where execution goes
    // on after the assertion, set 0 stands in for it.
    auto find_it_default = m_rotationNameMap.find("Default");
    VORLIX_ASSERT(find_it_default != m_rotationNameMap.end());
    const std::int32_t defaultRotationSet = find_it_default != m_rotationNameMap.end() ? find_it_default->second : 0;
    for (const Json::Value& element : list) {
        if (!parsePartElement(element, source, defaultRotationSet))
            return false;
    }
    return true;
}

// Builds the part in a local entry and adds it only after every check has passed, so a failure
// records an error but registers nothing. Values of a wrong type surface as exceptions from the
// readers and are reported with the part's uuid.
bool ShapeManager::parsePartElement(const Json::Value& element, std::int32_t source, std::int32_t defaultRotationSet)
{
    std::string uuidText;
    const std::optional<Uuid> uuid = readShapeUuid(element, uuidText);
    if (!uuid) {
        recordError("Invalid UUID '" + uuidText + "'.");
        return false;
    }

    ShapeEntry entry;
    entry.m_uuid = *uuid;
    entry.m_renderable = element["renderable"];
    if (entry.m_renderable.isNull()) {
        recordError("Missing renderable for part with UUID: '" + uuidText + "'.");
        return false;
    }

    // typeKey is declared outside the try block because the harvest test after it still needs it.
    // Both pointers refer to data that outlives the call, the table and the element, so nothing is
    // copied until a key is chosen.
    const Json::Value* typeValue = nullptr;
    const TypeKey* typeKey = nullptr;
    try {
        // Readers of the renderable take it as an object.
        requireObject(entry.m_renderable, "'renderable'");
        entry.m_source = source;
        // Default for boxes, which have no margin key; the cylinder and hull parsers overwrite it.
        entry.m_margin = 0.16f;
        entry.m_density = static_cast<float>(readNumber(element, "density", 500.0));
        entry.m_color = colorFromHexString(readText(element, "color", "ffffff"));
        entry.m_stickyFaces = parseStickyFaces(element);
        // A name that is not known is logged and the part falls back to the default set instead of
        // being refused.
        entry.m_rotationSet = getRotationSetIndex(readText(element, "rotationSet", ""), defaultRotationSet);

        entry.m_previewRotation = defaultPartPreviewRotation();
        const Json::Value& preview = element["previewRotation"];
        // An array shorter than nine, or a value that is not an array, is ignored and the default
        // rotation stays. Elements after the ninth are ignored too, but a non-number among the
        // first nine refuses the part.
        if (preview.isArray() && preview.size() >= 9) {
            float rows[9];
            for (Json::ArrayIndex i = 0; i < 9; ++i) {
                if (!preview[i].isNumeric())
                    throw ShapeDataTypeError("'previewRotation' must hold numbers");
                rows[i] = preview[i].asFloat();
            }
            entry.m_previewRotation = quatFromRows(rows);
        }
        entry.m_qualityLevel = readInt(element, "qualityLevel", 3);
        entry.m_physicsMaterial = readText(element, "physicsMaterial", "Plastic");

        // The definition parsers share one code: 0 key absent, 1 read, -1 invalid, and -2 from the
        // hull parser for no points. Only 0 moves on to the next kind, so a part with both "box"
        // and "hull" is a box, and an invalid box is an error even if a good hull follows.
        int result = parseBoxDefinition(element, entry);
        const char* kind = "box";
        if (result == 0) {
            result = parseCylinderDefinition(element, entry);
            kind = "cylinder";
        }
        if (result == 0) {
            result = parseHullDefinition(element, entry);
            kind = "hull";
        }
        if (result == 0) {
            recordError("Missing shape definition for part with uuid:\n'" + uuidText + "'.");
            return false;
        }
        // Must come before the general test for negative results, which would report an empty
        // point list as invalid bounds.
        if (result == -2) {
            recordError("Empty pointList in hull for part with UUID: '" + uuidText + "'.");
            return false;
        }
        if (result < 0) {
            // Of the three kind names only "hull" starts with h, so one character picks the
            // message.
            if (kind[0] == 'h')
                recordError("Invalid hull bounds for part with UUID: '" + uuidText + "'.");
            else
                recordError(std::string("Invalid ") + kind + " definition for part with UUID: '" + uuidText + "'.");
            return false;
        }

        for (const TypeKey& key : kTypeKeys) {
            const Json::Value& value = element[key.key];
            // A key whose value is null counts as absent, and the search goes on down the table.
            if (!value.isNull()) {
                typeKey = &key;
                typeValue = &value;
                break;
            }
        }
        if (typeKey) {
            entry.m_flags |= typeKey->flags;
            // "harvest" carries no flags, so its value is not kept as type data; the part is only
            // listed in m_harvestableUuids further down.
            if (typeKey->flags != 0) {
                entry.m_typeData = *typeValue;
                if (typeKey->motorType) {
                    // The "type" member can only be written into an object, so any other value is
                    // replaced by an empty one. "gasEngine": true becomes an object holding just
                    // type "Petrol". A "type" given in the file is overwritten.
                    if (!entry.m_typeData.isObject())
                        entry.m_typeData = Json::Value(Json::objectValue);
                    entry.m_typeData["type"] = typeKey->motorType;
                }
            }
        }
        if (entry.m_typeData.isObject()) {
            // On a value that is not const, operator[] creates a missing member as null, which is
            // why the null case removes it again. Afterwards "ragdollFile" is either absent or a
            // text: true becomes "true", a number its decimal text, and an array or object refuses
            // the part.
            Json::Value& ragdoll = entry.m_typeData["ragdollFile"];
            if (ragdoll.isNull())
                entry.m_typeData.removeMember("ragdollFile");
            else if (ragdoll.isBool())
                ragdoll = ragdoll.asBool() ? "true" : "false";
            else if (ragdoll.isNumeric())
                ragdoll = ragdoll.asString();
            else if (!ragdoll.isString())
                throw ShapeDataTypeError("'ragdollFile' must be a text");
        }
    } catch (const ShapeDataTypeError& error) {
        recordError(std::string("Invalid value in part with UUID: '") + uuidText + "': " + error.what());
        return false;
    } catch (const Json::Exception& error) {
        recordError(std::string("Invalid value in part with UUID: '") + uuidText + "': " + error.what());
        return false;
    }

    // Placed after the try block so that a part refused by an exception is not listed as
    // harvestable.
    if (typeKey && typeKey->flags == 0)
        m_harvestableUuids.push_back(entry.m_uuid);
    // The result is not used: unlike a block, a part has no index or textures that depend on it.
    addShapeEntry(entry);
    return true;
}

// Returns 0 without the key, -1 for an invalid box and 1 on success, and changes the entry only on
// success. A side left out reads as 0 before the range check, and a side of the wrong type throws.
int parseBoxDefinition(const Json::Value& element, ShapeEntry& entry)
{
    const Json::Value& box = element["box"];
    if (box.isNull())
        return 0;
    if (!box.isObject())
        return -1;
    const Vec3i size(readInt(box, "x", 0), readInt(box, "y", 0), readInt(box, "z", 0));
    if (!recordlimits::isGridSizeInRange(size))
        return -1;
    entry.m_size = size;
    entry.m_flags |= ShapeFlag_Box;
    return 1;
}

int parseCylinderDefinition(const Json::Value& element, ShapeEntry& entry)
{
    const Json::Value& cylinder = element["cylinder"];
    if (cylinder.isNull())
        return 0;
    if (!cylinder.isObject())
        return -1;
    const std::int32_t diameter = readInt(cylinder, "diameter", 0);
    const std::int32_t depth = readInt(cylinder, "depth", 0);
    // The match is exact and case-sensitive, so "z" gives -1 and the cylinder is refused below.
    const std::int32_t axis = axisIndexFromString(readText(cylinder, "axis", "Z"));
    const float margin = static_cast<float>(readNumber(cylinder, "margin", 0.16));
    // Works out to half the margin's number: the default 0.16 asks for at least 0.08, while a
    // margin of 4 asks for 2 and refuses a diameter of 1.
    const float minimum = margin * 0.25f * 2.0f;
    // The 1 only fills the third component, as a cylinder has two lengths. The finite test is
    // needed on its own because a margin of NaN or minus infinity would pass both comparisons with
    // the minimum.
    if (!recordlimits::isGridSizeInRange(Vec3i(diameter, depth, 1)) || axis < 0 || static_cast<float>(diameter) < minimum ||
        static_cast<float>(depth) < minimum || !std::isfinite(margin))
        return -1;
    // For cylinders m_size does not hold x, y, z but diameter, depth and axis index, so code
    // reading it must look at the shape flag first.
    entry.m_size = Vec3i(diameter, depth, axis);
    entry.m_margin = margin;
    entry.m_flags |= ShapeFlag_Cylinder;
    return 1;
}

// Checks bounds and margin before the points, so a hull with both bad bounds and no points reports
// the bounds. The return codes are those of the box parser plus -2 for a missing or empty point
// list.
int parseHullDefinition(const Json::Value& element, ShapeEntry& entry)
{
    const Json::Value& hull = element["hull"];
    if (hull.isNull())
        return 0;
    if (!hull.isObject())
        return -1;
    const Vec3i size(readInt(hull, "x", 0), readInt(hull, "y", 0), readInt(hull, "z", 0));
    const float margin = static_cast<float>(readNumber(hull, "margin", 0.16));
    const std::int32_t smallest = std::min(size.x, std::min(size.y, size.z));
    if (!recordlimits::isGridSizeInRange(size) || static_cast<float>(smallest) < margin * 0.25f * 2.0f ||
        !std::isfinite(margin))
        return -1;
    const Json::Value& points = hull["pointList"];
    if (points.isNull() || (points.isArray() && points.empty()))
        return -2;
    // Thrown instead of returned as a code so that the message names the list rather than the
    // bounds.
    if (!points.isArray())
        throw ShapeDataTypeError("'pointList' must be an array");
    // Points gather in a local vector and move into the entry only once all are valid. A
    // coordinate left out reads as 0.
    std::vector<glm::vec3> parsed;
    parsed.reserve(points.size());
    for (const Json::Value& point : points) {
        requireObject(point, "a hull point");
        const glm::vec3 value(static_cast<float>(readNumber(point, "x", 0.0)), static_cast<float>(readNumber(point, "y", 0.0)),
                              static_cast<float>(readNumber(point, "z", 0.0)));
        // A point beyond a float's range would reach the collision hull as infinity.
        if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z))
            throw ShapeDataTypeError("'pointList' holds a number out of range");
        parsed.push_back(value);
    }
    entry.m_size = size;
    entry.m_margin = margin;
    entry.m_hullPoints = std::move(parsed);
    entry.m_flags |= ShapeFlag_Hull;
    return 1;
}

// Searches for signed axis names anywhere in the text, so separators do not matter: "-X+Z" gives
// 0x01 | 0x20 = 0x21. "All" anywhere overrides the rest, and a text with no match, such as "X"
// without a sign, gives 0, meaning no bonding face.
std::uint8_t parseStickyFaces(const Json::Value& element)
{
    const std::string text = readText(element, "sticky", "All");
    if (text.find("All") != std::string::npos)
        return CellFace::All;
    std::uint8_t faces = 0;
    if (text.find("-X") != std::string::npos) faces |= CellFace::NegX;
    if (text.find("-Y") != std::string::npos) faces |= CellFace::NegY;
    if (text.find("-Z") != std::string::npos) faces |= CellFace::NegZ;
    if (text.find("+X") != std::string::npos) faces |= CellFace::PosX;
    if (text.find("+Y") != std::string::npos) faces |= CellFace::PosY;
    if (text.find("+Z") != std::string::npos) faces |= CellFace::PosZ;
    return faces;
}

std::int32_t axisIndexFromString(const std::string& text)
{
    if (text == "X") return 0;
    if (text == "Y") return 1;
    if (text == "Z") return 2;
    return -1;
}

// Lenient, unlike the shapejson readers: a missing or non-numeric component becomes 0, and a value
// that is not an object gives the zero vector without throwing.
glm::vec3 vec3FromJson(const Json::Value& value)
{
    auto component = [&](const char* key) {
        const Json::Value& v = value.isObject() ? value[key] : Json::Value::nullSingleton();
        return v.isNumeric() ? v.asFloat() : 0.0f;
    };
    return glm::vec3(component("x"), component("y"), component("z"));
}

// Always returns true: a bad list or set is recorded as an error and skipped, so one faulty set
// does not stop the others from loading.
bool ShapeManager::parseRotationSets(const Json::Value& root)
{
    const Json::Value& list = root.isObject() ? root["rotationSet"] : Json::Value::nullSingleton();
    if (!list.isArray()) {
        if (!list.isNull())
            recordError("Invalid rotationSet list: " + compactJson(list).substr(0, 64));
        return true;
    }
    // Numbering continues from the sets already held, so with 12 sets loaded the first new one
    // gets 12.
    std::int32_t next = static_cast<std::int32_t>(m_rotationSets.size());
    for (const Json::Value& element : list) {
        std::string name;
        RotationSet set;
        try {
            requireObject(element, "A rotation set");
            name = readText(element, "name", "");
            set.prop = readBool(element, "prop", false);
            const Json::Value& rotations = element["rotation"];
            if (!rotations.isNull() && !rotations.isArray())
                throw ShapeDataTypeError("'rotation' must be an array");
            for (const Json::Value& rotation : rotations) {
                requireObject(rotation, "A rotation");
                const std::string south = readText(rotation, "south", "Z");
                // "up" wins over "south", and "south" over the default Z: a rotation with only
                // "south" set to "Y" has its up axis on Y.
                const std::string up = readText(rotation, "up", south);
                const std::string east = readText(rotation, "east", "X");
                set.rotations.push_back(Rotation{axisFromName(up), axisFromName(east)});
            }
        } catch (const std::exception& error) {
            // One handler takes both reader errors and JsonCpp errors, as both derive from
            // std::exception. The name is still blank here if the failure came before it was read.
            recordError("Invalid rotation set '" + name + "': " + error.what());
            continue;
        }
        // A set without rotations has nothing to place a shape with.
        if (set.rotations.empty()) {
            recordError("Empty rotation set '" + name + "' refused.");
            continue;
        }
        // The first set with a given name wins. Testing before the insertions keeps a duplicate
        // from using up a number.
        if (m_rotationNameMap.count(name))
            continue;
        m_rotationSets.emplace(next, std::move(set));
        m_rotationNameMap.emplace(name, next);
        ++next;
    }
    return true;
}

// Looks up a set by name. A blank name gives the fallback without a message. An unknown name is
// logged and also gives the fallback, except that a fallback of -1 keeps the lookup silent, so a
// caller can test for a name and handle -1 itself.
std::int32_t ShapeManager::getRotationSetIndex(const std::string& name, std::int32_t fallback) const
{
    if (name.empty())
        return fallback;
    auto found = m_rotationNameMap.find(name);
    if (found != m_rotationNameMap.end())
        return found->second;
    if (fallback == -1)
        return -1;
    logErrorAt(kLogSource, __LINE__, 0u, "Rotation set name not found: " + name);
    return fallback;
}
