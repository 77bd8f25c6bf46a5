/*
 * Turns a creation's JSON text into something drawable (block grids, part transforms, shape counts
 * and cell bounds) without making world objects. Joints are read first into a map by id; the
 * bodies' children then take the joints they name out of that map into their own part list.
 * Malformed fields fall back to defaults instead of ending the build. Cancelling is raised as an
 * exception from inside the loops and caught in the task's run.
 */
#include "VorlixCommon/Creations/CreationImportPreview.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <json/json.h>
#include <LinearMath/btTransform.h>

#include "VorlixCommon/Creations/CreationImporter.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/World/ShapeGridData.h"

namespace {

constexpr float kPreviewCellSize = 0.25f;

Vec3i previewCell(const Json::Value& object, const char* key)
{
    // Looking up a key in something that is not an object is an error in the JSON library, so such
    // values are replaced by null first. The lookup is const and adds no missing key.
    const Json::Value& cell = object.isObject() ? object[key] : Json::Value::nullSingleton();
    if (!cell.isObject()) return {};
    const auto component = [&](const char* name) {
        const Json::Value& v = cell[name];
        // A missing or non-integer component counts as 0 and leaves the other two as they are.
        return v.isInt() ? v.asInt() : 0;
    };
    return {component("x"), component("y"), component("z")};
}

// The axis of the key, truncated to a signed byte; a missing key gives the fallback.
Vec3i previewAxis(const Json::Value& object, const char* key, const Vec3i& fallback)
{
    if (!object.isObject() || !object.isMember(key)) return fallback;
    const Json::Value& value = object[key];
    Vec3i axis;
    // Only the low byte counts: 255 becomes -1, and 259 becomes 3.
    axis.fromAxis(value.isInt() ? static_cast<std::int8_t>(value.asInt() & 0xFF) : 0);
    return axis;
}

std::string previewText(const Json::Value& object, const char* key)
{
    const Json::Value& v = object.isObject() ? object[key] : Json::Value::nullSingleton();
    return v.isString() ? v.asString() : std::string();
}

// Columns: the x axis, z x x, the z axis.
btMatrix3x3 previewBasis(const Vec3i& zAxis, const Vec3i& xAxis)
{
    // The order of the product matters: z (0, 0, 1) with x (1, 0, 0) gives y (0, 1, 0), a
    // right-handed basis, while the reverse would mirror the part.
    const Vec3i y = zAxis.cross(xAxis);
    // The constructor takes its values row by row, so each line of three mixes the axes to make
    // them columns.
    return btMatrix3x3(btScalar(xAxis.x), btScalar(y.x), btScalar(zAxis.x), btScalar(xAxis.y), btScalar(y.y),
                       btScalar(zAxis.y), btScalar(xAxis.z), btScalar(y.z), btScalar(zAxis.z));
}

PartPreview previewInstance(const Uuid& uuid, const btTransform& transform, std::uint32_t colour)
{
    PartPreview part;
    part.uuid = uuid;
    const btVector3& p = transform.getOrigin();
    part.position = {p.x(), p.y(), p.z()};
    btQuaternion q;
    transform.getBasis().getRotation(q);
    part.rotation[0] = q.x();
    part.rotation[1] = q.y();
    part.rotation[2] = q.z();
    part.rotation[3] = q.w();
    part.colour = colour;
    return part;
}

// An empty function means the build cannot be cancelled. Throwing leaves the nested loops in one
// step.
void checkPreviewCancelled(const std::function<bool()>& cancelled)
{
    if (cancelled && cancelled()) throw ImportPreviewCancelled{};
}

// A size can be negative along an axis, in which case the box reaches back from its position:
// position 5 with size -3 covers 2 to 5.
void growPreviewBounds(ImportPreviewResult& result, const Vec3i& position, const Vec3i& size)
{
    for (int i = 0; i < 3; ++i) {
        result.cellBoundsMin[i] = std::min(result.cellBoundsMin[i], Vec3i::add(position[i], std::min(0, size[i])));
        result.cellBoundsMax[i] = std::max(result.cellBoundsMax[i], Vec3i::add(position[i], std::max(0, size[i])));
    }
}

}  // namespace

void buildImportPreviewFromText(const std::string& text, ImportPreviewResult& result, const ShapeManager& shapes,
                                const std::function<bool()>& cancelled)
{
    // Only the bounds are reset. Bodies and counts are added to what is there, so a caller that
    // reuses a result would get the old ones as well.
    result.cellBoundsMin = ImportPreviewResult{}.cellBoundsMin;
    result.cellBoundsMax = ImportPreviewResult{}.cellBoundsMax;
    Json::Value root;
    if (CreationImporter::parseText(text, root) != CreationImport::ResultCode::OK) return;
    // Checked before anything is built, so a document refused here adds no bodies and no counts.
    if (!CreationImporter::checkObjectCounts(root, cancelled)) return;

    std::map<std::int32_t, PartPreview> jointInstances;
    const Json::Value& joints = std::as_const(root)["joints"];
    if (joints.isArray()) {
        for (const Json::Value& joint : joints) {
            checkPreviewCancelled(cancelled);
            const Vec3i position = previewCell(joint, "posA");
            const Vec3i zAxis = previewAxis(joint, "zaxisA", Vec3i());
            const Vec3i xAxis = previewAxis(joint, "xaxisA", Vec3i());
            // Half a cell is added per axis to reach the middle of the cell: cell 3 gives 3 * 0.25
            // + 0.125 = 0.875.
            btTransform transform(previewBasis(zAxis, xAxis),
                                  btVector3(position.x * kPreviewCellSize + 0.125f, position.y * kPreviewCellSize + 0.125f,
                                            position.z * kPreviewCellSize + 0.125f));
            const Uuid uuid = uuidFromString(previewText(joint, "shapeId"));
            const JointType kind = shapes.getTypeFromFlags(uuid);
            if (kind == JointType_Null) ::assertFailed("jointType != JointType_Null", ::logSourceName(__FILE__), __LINE__);
            if (kind == JointType_Spring) {
                // Shown centred over its cells along its own z axis.
                const ShapeEntry* entry = shapes.findShapeEntry(uuid);
                const Json::Value& length =
                    entry != nullptr && entry->m_typeData.isObject() ? entry->m_typeData["length"] : Json::Value::nullSingleton();
                // A missing length counts as 2 cells, and a huge one is held at 65536.
                const std::int64_t cells = length.isUInt() ? std::min<std::int64_t>(length.asUInt(), 1 << 16) : 2;
                // Moves from the middle of the first cell to the middle of the whole run: 5 cells
                // give 4 * 0.125 = 0.5. Multiplying by the transform turns that offset into the
                // joint's own z direction.
                transform.setOrigin(transform * btVector3(0, 0, btScalar(cells - 1) * 0.125f));
            }
            const Json::Value& id = joint.isObject() ? joint["id"] : Json::Value::nullSingleton();
            // Joints without an integer id share the key 0, and a repeated id replaces the earlier
            // joint. The count below still includes each of them.
            jointInstances[id.isInt() ? id.asInt() : 0] =
                previewInstance(uuid, transform, colorFromHexString(previewText(joint, "color")));
            result.partCounts[uuid] += 1;
        }
    }

    // Lives outside the loop over bodies, so the cap holds for the whole creation and not for each
    // body.
    std::int64_t cellsInGrids = 0;
    const Json::Value& bodies = std::as_const(root)["bodies"];
    if (!bodies.isArray()) return;
    for (const Json::Value& body : bodies) {
        checkPreviewCancelled(cancelled);
        BodyPreview preview;
        preview.blocks = std::make_shared<ShapeGridData>();
        const Json::Value& childs = body.isObject() ? body["childs"] : Json::Value::nullSingleton();
        if (!childs.isArray()) {
            // A body without a child list still gets its entry, which keeps result.bodies in step
            // with the document's order.
            result.bodies.push_back(std::move(preview));
            continue;
        }
        for (const Json::Value& child : childs) {
            checkPreviewCancelled(cancelled);
            const Uuid uuid = uuidFromString(previewText(child, "shapeId"));
            std::int64_t count = 1;
            const ShapeEntry* entry = shapes.findShapeEntry(uuid);
            const Vec3i zAxis = previewAxis(child, "zaxis", Vec3i(0, 0, 1));
            const Vec3i xAxis = previewAxis(child, "xaxis", Vec3i(1, 0, 0));
            const Vec3i position = previewCell(child, "pos");
            const std::uint32_t colour = colorFromHexString(previewText(child, "color"));
            bool placed = false;
            CellBox box;
            if (entry != nullptr && (entry->m_flags & ShapeFlag_Block) != 0) {
                const Vec3i size = previewCell(child, "bounds");
                // The range test comes before the product below, so that only sizes within the
                // limits are multiplied.
                if (recordlimits::isGridSizeInRange(size) && recordlimits::isGridPositionInRange(position)) {
                    // Blocks are counted by cell, so 4 x 2 x 3 adds 24, while other shapes add 1.
                    // Widening the first factor makes the whole product 64-bit.
                    count = std::int64_t(size.x) * size.y * size.z;
                    box = rotateCellBox(CellBox{size, CellFace::All}, zAxis, xAxis);
                    // Past the cap the block is counted but not drawn.
                    if (cellsInGrids + count <= kMaxPreviewCells) {
                        // Only drawn blocks use up the cap, so a small block can still be drawn
                        // after a large one was left out.
                        cellsInGrids += count;
                        preview.blocks->addBlock(uuid, position, box.size, colour);
                    }
                    // Set for an undrawn block too, so the bounds still cover the full creation.
                    placed = true;
                }
            } else if (entry != nullptr && (entry->m_flags & ShapeFlag_Joint) == 0 &&
                       recordlimits::isGridPositionInRange(position)) {
                btTransform transform(previewBasis(zAxis, xAxis),
                                      btVector3(position.x * kPreviewCellSize, position.y * kPreviewCellSize, position.z * kPreviewCellSize));
                // The collision shape's centre sits half its extent from the grid corner.
                const glm::mat4 centre = shapes.getCenterTransform(uuid);
                // Column 3 of the matrix holds its translation. Passing it through the transform
                // turns it with the part before it is added to the corner.
                transform.setOrigin(transform * btVector3(centre[3].x, centre[3].y, centre[3].z));
                preview.parts.push_back(previewInstance(uuid, transform, colour));
                box = rotateCellBox(shapes.getCellBox(uuid), zAxis, xAxis);
                placed = true;
            }
            // A shape the database does not know, or one no world could hold, is counted only: it
            // has no cells to stretch the bounds with.
            if (placed) growPreviewBounds(result, position, box.size);
            const Json::Value& childJoints = child.isObject() ? child["joints"] : Json::Value::nullSingleton();
            if (childJoints.isArray()) {
                for (const Json::Value& named : childJoints) {
                    const Json::Value& id = named.isObject() ? named["id"] : Json::Value::nullSingleton();
                    if (!id.isInt()) continue;
                    const auto found = jointInstances.find(id.asInt());
                    if (found == jointInstances.end()) continue;
                    preview.parts.push_back(found->second);
                    // The first child to name a joint takes it. Removing it keeps the joint from
                    // being drawn again when another child names the same id.
                    jointInstances.erase(found);
                }
            }
            // Counted whether or not the shape was placed; a block with an out-of-range size or
            // position adds just 1, as its cells were not multiplied out.
            result.partCounts[uuid] += count;
        }
        result.bodies.push_back(std::move(preview));
    }
}

void buildImportPreview(const std::string& path, ImportPreviewResult& result, const ShapeManager& shapes,
                        const std::function<bool()>& cancelled)
{
    buildImportPreviewFromText(readTextFile(path), result, shapes, cancelled);
}

ImportPreviewResult CreationImportPreviewTask::run(const platform::tasks::CancellationToken& token) const
{
    // Declared outside the try block, so a cancelled or failed run returns whatever had been built
    // up to then.
    ImportPreviewResult result;
    try {
        buildImportPreview(m_path, result, m_shapes, [&token] { return token.isCanceled(); });
    } catch (const ImportPreviewCancelled&) {
    } catch (const std::exception& e) {
        LOG_ERROR("Exception ", e.what());
    }
    return result;
}
