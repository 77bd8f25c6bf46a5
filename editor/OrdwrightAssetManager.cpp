/*
 * Keeps two tables, asset types by name and placed instances by id, where an instance refers to
 * its type by name alone. Types have to be there first, through load() or addAssetType(), because
 * createInstance() refuses a name it can't find. Later calls reach an instance by its id and, for
 * its box, go on from its name to the type. placements() joins both tables for drawing and turns
 * each rotation from the editor's frame into the mesh's.
 */
#include "editor/OrdwrightAssetManager.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <json/json.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"

namespace ordwright {

namespace {

// Empty text, malformed JSON and a root that is not an object all come back as false, so callers
// may look up members by key straight away. The parser's own error text is dropped.
bool parseJson(const std::string& path, Json::Value& root)
{
    const std::string text = readTextFile(path);
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return !text.empty() && reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
}

// The box of the "v x y z" lines of a mesh file; empty when there are none.
Bounds meshBounds(const std::string& path)
{
    Bounds bounds;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The space after the v keeps out lines such as "vn" and "vt", which hold no positions.
        if (line.size() < 2 || line[0] != 'v' || line[1] != ' ')
            continue;
        // A line with fewer than three readable numbers is passed over; fields after the third are
        // ignored.
        std::istringstream fields(line.substr(2));
        glm::vec3 v;
        if (fields >> v.x >> v.y >> v.z) {
            bounds.min = glm::min(bounds.min, v);
            bounds.max = glm::max(bounds.max, v);
        }
    }
    return bounds;
}

}  // namespace

// The constructor takes w first, then x, y, z. Both numbers are half of 90 degrees in radians, as
// a quaternion holds the half angle; the turn carries +Y onto +Z.
glm::quat ModelFrame::standUp() { return glm::quat(std::cos(0.785398163f), std::sin(0.785398163f), 0.0f, 0.0f); }

// The inverse acts on the mesh first. An asset whose editor rotation is just standUp() therefore
// gets the identity, and its mesh is drawn as it was modelled.
glm::quat ModelFrame::meshRotation(const glm::quat& editorRotation) { return editorRotation * glm::inverse(standUp()); }

Bounds ModelFrame::editorBounds(const Bounds& meshBounds)
{
    // Mixing the inverted limits of an empty box into corners would lose the min above max that
    // marks it as empty.
    if (meshBounds.isEmpty())
        return meshBounds;
    // A point p of the mesh lies at standUp^-1 p in the editor's frame; a quarter turn maps the
    // box's corners onto a box again.
    const glm::quat toEditor = glm::inverse(standUp());
    Bounds out;
    // Each bit of corner picks min or max on one axis: 5 (binary 101) is max x, min y, max z. The
    // turn sends (x, y, z) to (x, z, -y), so a box from (0,0,0) to (1,2,3) becomes (0,0,-2) to
    // (1,3,0). Turning only min and max would leave the z limits swapped.
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 p((corner & 1) ? meshBounds.max.x : meshBounds.min.x, (corner & 2) ? meshBounds.max.y : meshBounds.min.y,
                          (corner & 4) ? meshBounds.max.z : meshBounds.min.z);
        const glm::vec3 q = toEditor * p;
        out.min = glm::min(out.min, q);
        out.max = glm::max(out.max, q);
    }
    return out;
}

std::uint32_t packedColourFromHex(const std::string& text)
{
    std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    // Checked before std::stoul, which throws on text without digits and stops quietly at the
    // first bad character. Three-digit forms are not expanded and give white too. The cast is
    // needed because isxdigit is undefined for negative char values.
    if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return 0xFFFFFFFFu;
    const auto rgb = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    // Red and blue change places while green stays: "#8a8378" is read as 0x8A8378 and returned as
    // 0xFF78838A.
    return 0xFF000000u | ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
}

// Adds to the types already known. A broken set or entry is skipped and the rest still load, so
// the returned count alone doesn't tell whether everything was read.
std::size_t OrdwrightAssetManager::load(const std::string& assetSetsPath, const std::string&, const PathExpander& expand)
{
    Json::Value sets;
    if (!parseJson(expand(assetSetsPath), sets)) {
        LOG_ERROR("Failed to read the asset sets ", assetSetsPath);
        return m_types.size();
    }
    for (const Json::Value& entry : sets["assetSetList"]) {
        if (!entry.isObject() || !entry["assetSet"].isString())
            continue;
        Json::Value set;
        if (!parseJson(expand(entry["assetSet"].asString()), set)) {
            LOG_ERROR("Failed to read the asset set ", entry["assetSet"].asString());
            continue;
        }
        for (const Json::Value& asset : set["assetListRenderable"]) {
            if (!asset.isObject() || !asset["name"].isString())
                continue;
            // Starts fresh for each asset, so a missing colour map, uuid or mesh can't inherit the
            // previous asset's.
            AssetType type;
            const Json::Value& colours = asset["defaultColors"];
            if (colours.isObject()) {
                for (const std::string& key : colours.getMemberNames())
                    type.defaultColours[key] = packedColourFromHex(colours[key].asString());
            }
            if (asset["uuid"].isString()) {
                if (const auto uuid = tryUuidFromString(asset["uuid"].asString())) type.uuid = *uuid;
            }
            if (asset["col"].isString())
                type.bounds = ModelFrame::editorBounds(meshBounds(expand(asset["col"].asString())));
            // A name met again replaces the earlier type. Instances store the name only, so
            // existing ones use the new type from then on.
            m_types[asset["name"].asString()] = std::move(type);
        }
    }
    return m_types.size();
}

std::vector<std::string> OrdwrightAssetManager::getAssetNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, type] : m_types)
        names.push_back(name);
    return names;
}

bool OrdwrightAssetManager::createInstance(int id, const std::string& name, const glm::vec3& position,
                                           const glm::quat& rotation, float scale, const PropertyMap& properties)
{
    if (!hasType(name))
        return false;
    // An id already in use is overwritten in name, transform and properties, but keeps its
    // selected flag.
    Instance& instance = m_instances[id];
    instance.name = name;
    instance.transform = makeTransform(position, rotation, glm::vec3(scale));
    instance.properties = properties;
    return true;
}

std::vector<tilebuilder::PlacedAssetDrawing::Placement> OrdwrightAssetManager::placements() const
{
    std::vector<tilebuilder::PlacedAssetDrawing::Placement> out;
    for (const auto& [id, instance] : m_instances) {
        // An instance whose type is gone or has a nil uuid is left out of the drawing, though it
        // stays in the table.
        const auto type = m_types.find(instance.name);
        if (type == m_types.end() || type->second.uuid.isNil())
            continue;
        const Transform& t = instance.transform;
        const glm::quat r = ModelFrame::meshRotation(t.m_rotation);
        // The quaternion goes out with w last, unlike glm's constructor. Only the x scale is
        // passed on, since createInstance() sets all three axes alike.
        out.push_back({id, type->second.uuid, {t.m_position.x, t.m_position.y, t.m_position.z}, {r.x, r.y, r.z, r.w},
                       ModelFrame::meshScale(t.m_scale.x), instance.properties});
    }
    return out;
}

PropertyMap OrdwrightAssetManager::getProperties(int id) const
{
    const auto found = m_instances.find(id);
    if (found == m_instances.end()) {
        LOG_ERROR("Failed to find instance id: ", id);
        return {};
    }
    return found->second.properties;
}

PropertyMap OrdwrightAssetManager::getDefaultProperties(const std::string& name) const
{
    const auto found = m_types.find(name);
    if (found == m_types.end()) {
        LOG_ERROR("Failed to find default color map for asset ", name);
        return {};
    }
    return found->second.defaultColours;
}

// An unknown name and a type without mesh vertices give the same empty box.
Bounds OrdwrightAssetManager::getAssetBounds(const std::string& name) const
{
    const auto found = m_types.find(name);
    return found == m_types.end() ? Bounds{} : found->second.bounds;
}

bool OrdwrightAssetManager::isSelected(int id) const
{
    const auto found = m_instances.find(id);
    return found != m_instances.end() && found->second.selected;
}

// Returns a reference, so unknown ids need m_empty to refer to. A reference to an instance's name
// dangles once remove() erases that id.
const std::string& OrdwrightAssetManager::getName(int id)
{
    const auto found = m_instances.find(id);
    return found == m_instances.end() ? m_empty : found->second.name;
}

Transform OrdwrightAssetManager::getTransform(int id)
{
    const auto found = m_instances.find(id);
    return found == m_instances.end() ? Transform{} : found->second.transform;
}

// Looks the id up with find rather than operator[], so an unknown id is ignored and no nameless
// instance appears.
void OrdwrightAssetManager::setTransform(int id, const Transform& transform)
{
    const auto found = m_instances.find(id);
    if (found != m_instances.end())
        found->second.transform = transform;
}

void OrdwrightAssetManager::setProperty(int id, const std::string& key, std::uint32_t value)
{
    const auto found = m_instances.find(id);
    // Adds the key if it is new, even when the type's default colours don't have it.
    if (found != m_instances.end())
        found->second.properties[key] = value;
}

// The box is the type's own; the instance's position, rotation and scale are not applied.
Bounds OrdwrightAssetManager::getBounds(int id) { return getAssetBounds(getName(id)); }

void OrdwrightAssetManager::select(int id)
{
    const auto found = m_instances.find(id);
    if (found != m_instances.end())
        found->second.selected = true;
}

void OrdwrightAssetManager::deselect(int id)
{
    const auto found = m_instances.find(id);
    if (found != m_instances.end())
        found->second.selected = false;
}

void OrdwrightAssetManager::remove(int id) { m_instances.erase(id); }

}  // namespace ordwright
