#pragma once
// What a creation file would bring, for display only: per body a block grid and the parts and
// joints with their places and colours, the number of each block and part kind, and the cell
// bounds. No world object is made. The import screen builds it on a background task; the world
// builder calls buildImportPreview directly.
//
// A file is outside data: its object counts are held to the importer's bounds, a block whose
// size no world could hold adds no geometry, and the grids of one preview hold at most
// kMaxPreviewCells cells; whatever is left out is still counted.
//
// Any thread: reads the file and the shape database only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Framework/Vec3i.h"
#include "platform/tasks/TaskLayer.h"

class ShapeGridData;
class ShapeManager;

struct PartPreview {
    Uuid uuid;
    // World units from the creation's origin.
    Vec3f position;
    // x, y, z, w.
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Red in the lowest byte, as colorFromHexString gives it.
    std::uint32_t colour = 0;
};

struct BodyPreview {
    // The body's parts, and the joints first named by one of its children.
    std::vector<PartPreview> parts;
    std::shared_ptr<ShapeGridData> blocks;
};

struct ImportPreviewResult {
    // A block counts its cells, a part or joint 1; counted in 64 bits, as a file's sizes are its own.
    std::map<Uuid, std::int64_t> partCounts;
    std::vector<BodyPreview> bodies;
    // Minimum above maximum while nothing was placed: the caller treats that as empty bounds.
    Vec3i cellBoundsMin{2147483647, 2147483647, 2147483647};
    Vec3i cellBoundsMax{-2147483647 - 1, -2147483647 - 1, -2147483647 - 1};

    bool boundsEmpty() const { return cellBoundsMin.x > cellBoundsMax.x; }
};

// The grid cells one preview fills at most (64 MiB of cell words).
inline constexpr std::int64_t kMaxPreviewCells = 16 * 1024 * 1024;

// Thrown between joints, bodies and children once the check answers true.
struct ImportPreviewCancelled {};

// Fills the result from the creation text. Unparsable text, or more objects than an import may
// make, leave it empty. An invalid "shapeId" throws out of the build, leaving what was built.
void buildImportPreviewFromText(const std::string& text, ImportPreviewResult& result, const ShapeManager& shapes,
                                const std::function<bool()>& cancelled = {});
// The same for a creation file named by an engine path.
void buildImportPreview(const std::string& path, ImportPreviewResult& result, const ShapeManager& shapes,
                        const std::function<bool()>& cancelled = {});

// The import screen's background work for one file.
class CreationImportPreviewTask {
public:
    CreationImportPreviewTask(std::string path, const ShapeManager& shapes) : m_path(std::move(path)), m_shapes(shapes)
    {
    }
    // What was built before a cancellation or an error; an error is logged as "Exception " and
    // its text.
    ImportPreviewResult run(const platform::tasks::CancellationToken& token = {}) const;

private:
    std::string m_path;
    const ShapeManager& m_shapes;
};
