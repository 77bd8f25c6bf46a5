// What the shape database answers about a uuid: collision objects, cell boxes, masses,
// controllers, rotations and the small inventory queries.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/ControllerFactory.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/Shapes/CylinderShape.h"
#include "VorlixCommon/ObjectModel/Shapes/HullShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"

namespace {

// The collision object of an entry by the first collision bit set (box, cylinder, hull); empty
// when the entry has none. A box is typed as a block only when asked.
std::shared_ptr<Shape> makeCollisionObject(const ShapeEntry& e, std::uint32_t color, bool blockTyped)
{
    if (e.m_flags & ShapeFlag_Box)
        return std::make_shared<BoxShape>(e.m_uuid, color, e.m_size, e.m_density, blockTyped);
    if (e.m_flags & ShapeFlag_Cylinder)
        return std::make_shared<CylinderShape>(e.m_uuid, color, e.m_size.x, e.m_size.y, e.m_margin, e.m_size.z,
                                               e.m_density);
    if (e.m_flags & ShapeFlag_Hull)
        return std::make_shared<HullShape>(e.m_uuid, color, e.m_size, e.m_margin, e.m_hullPoints, e.m_density);
    return nullptr;
}

// Builds a temporary object through the same makeCollisionObject that createPartShape uses, so
// measured sizes and masses agree with it. A null entry gives null, which lets callers pass
// findShapeEntry's result straight in.
std::shared_ptr<Shape> makeMeasuringObject(const ShapeEntry* e)
{
    if (!e)
        return nullptr;
    return makeCollisionObject(*e, e->m_color, (e->m_flags & ShapeFlag_Block) != 0);
}

}  // namespace

// A color of 0 selects the entry's own color, so the value 0 itself cannot be asked for. An
// unknown uuid and an entry without a collision bit both give null and one logged error.
std::shared_ptr<Shape> ShapeManager::createPartShape(const Uuid& uuid, std::uint32_t color) const
{
    std::shared_ptr<Shape> shape;
    if (const ShapeEntry* e = findShapeEntry(uuid)) {
        if (e->m_flags & ShapeFlag_Box)
            VORLIX_ASSERT(( e->m_flags & ShapeFlag_Block ) == 0x0);
        shape = makeCollisionObject(*e, color != 0 ? color : e->m_color, false);
        // makeCollisionObject does not pass the sticky faces on, so they are set afterwards.
        if (shape)
            shape->setCellBoxFaces(e->m_stickyFaces);
    }
    if (!shape)
        logErrorAt(kLogSource, __LINE__, 0u, "Failed to create shape with UUID: '" + uuid.toString() + "'.");
    return shape;
}

// The size comes from the caller, not from the entry's m_size, so one block entry serves boxes of
// different sizes. Color 0 again selects the entry's own.
std::shared_ptr<Shape> ShapeManager::createBlockShape(const Uuid& uuid, std::uint32_t color, const Vec3i& size) const
{
    const ShapeEntry* e = findShapeEntry(uuid);
    if (!e) {
        const bool boxShape = false;
        VORLIX_ASSERT(boxShape);
        return nullptr;
    }
    VORLIX_ASSERT(e->m_flags & ShapeFlag_Block);
    return std::make_shared<BoxShape>(uuid, color != 0 ? color : e->m_color, size, e->m_density, true);
}

// Only the size is taken from the measured shape; the faces are set to All, whatever m_stickyFaces
// holds. No entry or no collision bit gives a default CellBox.
CellBox ShapeManager::getCellBox(const Uuid& uuid) const
{
    const std::shared_ptr<Shape> shape = makeMeasuringObject(findShapeEntry(uuid));
    return shape ? CellBox{shape->getCellBox().size, CellFace::All} : CellBox{};
}

Vec3i ShapeManager::getShapeSize(const Uuid& uuid) const
{
    const std::shared_ptr<Shape> shape = makeMeasuringObject(findShapeEntry(uuid));
    return shape ? shape->getCellBox().size : Vec3i();
}

float ShapeManager::getMass(const Uuid& uuid) const
{
    const std::shared_ptr<Shape> shape = makeMeasuringObject(findShapeEntry(uuid));
    return shape ? shape->getMass() : 0.0f;
}

// The upper 3x3 is the identity and the fourth column carries the half extents, with 0 in its w.
// An unknown uuid leaves that column all zero.
glm::mat4 ShapeManager::getCenterTransform(const Uuid& uuid) const
{
    glm::mat4 result(1.0f);
    result[3] = glm::vec4(0.0f);
    if (const std::shared_ptr<Shape> shape = makeMeasuringObject(findShapeEntry(uuid)))
        result[3] = glm::vec4(shape->getHalfExtents(), 0.0f);
    return result;
}

// The maker is looked up before an id is drawn, so a shape without a controller uses up no number.
// The definition is applied separately, by setupController.
std::shared_ptr<ControllerBase> ShapeManager::createController(const Uuid& uuid) const
{
    const ShapeEntry* e = findShapeEntry(uuid);
    if (!e)
        return nullptr;
    const ControllerFactory::Maker maker = ControllerFactory::makerFor(e->m_flags, e->m_typeData);
    if (!maker)
        return nullptr;
    // Controllers are made by the server's session, which owns the id provider.
    VORLIX_ASSERT(g_vorlixUniqueIdProvider);
    if (!g_vorlixUniqueIdProvider)
        return nullptr;
    const std::int32_t id = g_vorlixUniqueIdProvider->getNextId(UniqueIdKind::Controller);
    std::shared_ptr<ControllerBase> controller = maker(static_cast<std::uint32_t>(id));
    controller->setSelf(controller);
    return controller;
}

// Applies the entry's audio names first, then lets the controller read the whole type data. A nil
// uuid or null controller is ignored silently; an unknown uuid is logged.
void ShapeManager::setupController(const Uuid& uuid, const std::shared_ptr<ControllerBase>& controller) const
{
    if (uuid.isNil() || !controller)
        return;
    const ShapeEntry* e = findShapeEntry(uuid);
    if (!e) {
        logErrorAt(kLogSource, __LINE__, 0u, " Failed to find shape Uuid: " + uuid.toString());
        return;
    }
    // The position in this list is the slot given to setAudioEvent: enableAudio is slot 2.
    static constexpr const char* kAudioKeys[] = {"enterAudio", "exitAudio", "enableAudio", "disableAudio"};
    // Looking up a key needs a JSON object, hence the check. An absent key reads as null and
    // leaves its slot alone.
    if (e->m_typeData.isObject()) {
        for (std::int32_t slot = 0; slot < 4; ++slot) {
            const Json::Value& name = e->m_typeData[kAudioKeys[slot]];
            if (name.isNull())
                continue;
            if (name.isString())
                controller->setAudioEvent(slot, name.asString());
            else
                logErrorAt(kLogSource, __LINE__, 0u, std::string("'") + kAudioKeys[slot] +
                                                         "' must be a text in shape " + uuid.toString());
        }
    }
    if (!controller->loadDefinition(e->m_typeData)) {
        logErrorAt(kLogSource, __LINE__, 0u,
                   "Failed to setup controller ID: " + uuid.toString() + "Type: " +
                       std::to_string(static_cast<std::uint32_t>(controller->getControllerType())));
    }
}

glm::quat ShapeManager::getPreviewRotation(const Uuid& uuid) const
{
    if (const ShapeEntry* e = findShapeEntry(uuid))
        return e->m_previewRotation;
    // Rows (-1, 0, 0), (0, 0, 1), (0, 1, 0): the half turn about (0, 1, 1); glm takes columns.
    const glm::mat3 m(-1, 0, 0, 0, 0, 1, 0, 1, 0);
    // The diagonal sums to -1, so w is 0 and the result is about x 0, y 0.707, z 0.707.
    return glm::quat_cast(m);
}

// Blocks share the set named SquareBlockY, and their own m_rotationSet is passed over. If the map
// lacks that name, a block falls through to its own set like a part. An unknown uuid uses set 0.
void ShapeManager::getRotation(const Uuid& uuid, std::uint32_t number, const Vec3i& direction, Vec3i& up,
                               Vec3i& east) const
{
    const ShapeEntry* e = findShapeEntry(uuid);
    if (e && (e->m_flags & ShapeFlag_Block)) {
        auto it = m_rotationNameMap.find("SquareBlockY");
        VORLIX_ASSERT(it != m_rotationNameMap.end());
        if (it != m_rotationNameMap.end()) {
            getRotationFromSet(it->second, number, direction, up, east);
            return;
        }
    }
    getRotationFromSet(e ? e->m_rotationSet : 0, number, direction, up, east);
}

// Writes both outputs in every case: a set index that is not in m_rotationSets gives the default
// Rotation.
void ShapeManager::getRotationFromSet(std::int32_t setIndex, std::uint32_t number, const Vec3i& direction, Vec3i& up,
                                      Vec3i& east) const
{
    auto found = m_rotationSets.find(setIndex);
    const Rotation r = found == m_rotationSets.end() ? Rotation{} : selectRotation(found->second, number, direction);
    up = r.up;
    east = r.east;
}

// The bits are tried in a fixed order, so bearing wins over spring and spring over piston.
// JointType_Null means either no entry or no joint bit.
JointType ShapeManager::getTypeFromFlags(const Uuid& uuid) const
{
    const ShapeEntry* e = findShapeEntry(uuid);
    if (!e)
        return JointType_Null;
    if (e->m_flags & ShapeFlag_Bearing)
        return JointType_Bearing;
    if (e->m_flags & ShapeFlag_Spring)
        return JointType_Spring;
    if (e->m_flags & ShapeFlag_Piston)
        return JointType_Piston;
    if (e->m_flags & ShapeFlag_Unimplemented)
        VORLIX_ASSERT(0 && "Unimplemented!");
    return JointType_Null;
}

// Exact comparison works because 250, 500 and 1250 have exact float values; 250.5 is already
// non-standard. An unknown uuid gives an empty text instead.
std::string ShapeManager::getWeightClassText(const Uuid& uuid) const
{
    const ShapeEntry* e = findShapeEntry(uuid);
    if (!e)
        return {};
    if (e->m_density == 250.0f)
        return "#{INVENTORY_WEIGHT_LIGHT}";
    if (e->m_density == 500.0f)
        return "#{INVENTORY_WEIGHT_MEDIUM}";
    if (e->m_density == 1250.0f)
        return "#{INVENTORY_WEIGHT_HEAVY}";
    return "#{NON_STANDARD_DENSITY}";
}

std::string ShapeManager::getPhysicsMaterial(const Uuid& uuid) const
{
    const ShapeEntry* e = findShapeEntry(uuid);
    return e ? e->m_physicsMaterial : std::string();
}

std::string ShapeManager::getPhysicsMaterial(const Shape& shape) const
{
    return getPhysicsMaterial(shape.getUuid());
}

bool ShapeManager::isBlock(const Uuid& uuid) const
{
    const ShapeEntry* e = findShapeEntry(uuid);
    return e && (e->m_flags & ShapeFlag_Block);
}

// Tools are asked first, so a tool uuid gives 1 even if it has an entry. With no predicate set,
// the entry alone decides: 100 with one, 1 without.
std::int32_t ShapeManager::getMaxStackSize(const Uuid& uuid) const
{
    if (m_isToolUuid && m_isToolUuid(uuid))
        return 1;
    return findShapeEntry(uuid) ? 100 : 1;
}
