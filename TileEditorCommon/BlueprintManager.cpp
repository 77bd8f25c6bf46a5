/*
 * Keeps placed blueprints by id and mirrors the visible ones into a batch manager while drawing is
 * on. A name is resolved to a file, the file is parsed into a preview and a cell box, and show
 * then hands the preview's block grids and parts to the batches under the blueprint's id. The
 * entry remembers the shape ids it took, so hide can take exactly those out again. Placements are
 * stored for the creation's origin, while getTransform and setTransform speak of its centre.
 * Without batches the same calls only update the entries.
 */
#include "TileEditorCommon/BlueprintManager.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "TileEditorCommon/Placement.h"
#include "VorlixCommon/Creations/CreationImportPreview.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/renderer/CreationBatches.h"
#include "VorlixCommon/renderer/TransformManager.h"

namespace tilebuilder {

namespace fs = std::filesystem;

// Constructor and destructor are defined here because the header only forward-declares the types
// held by its unique_ptr members, and destroying those needs the complete types.
BlueprintManager::BlueprintManager() = default;

BlueprintManager::~BlueprintManager() { shutdown(); }

void BlueprintManager::startDrawing(const BatchFactory& makeBatches)
{
    // A second call while drawing is ignored. Entries added earlier are not shown by this call;
    // such an entry reaches the batches when it is next shown.
    if (m_batches || !makeBatches) return;
    m_transforms = std::make_unique<TransformManager>();
    m_batches = makeBatches(m_transforms.get());
    if (!m_batches) m_transforms.reset();
}

void BlueprintManager::shutdown()
{
    if (m_batches)
        for (auto& [id, entry] : m_entries)
            if (entry.visible) hide(id, entry);
    // The batches were built with a raw pointer to the transform manager, so they must go first.
    // The entries survive, visible flags included.
    m_batches.reset();
    m_transforms.reset();
}

void BlueprintManager::preRender()
{
    if (!m_batches) return;
    m_batches->update();
    m_transforms->upload();
}

void BlueprintManager::reset()
{
    if (m_batches)
        for (auto& [id, entry] : m_entries)
            if (entry.visible) hide(id, entry);
    m_entries.clear();
}

void BlueprintManager::remove(int id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) return;
    // The shape ids to take out live in the entry, so hiding has to come before the erase.
    if (m_batches && found->second.visible) hide(id, found->second);
    m_entries.erase(found);
}

// Serves both a first showing and a later move: the blueprint id is the key of its transform slot,
// which is updated when it exists and added otherwise.
void BlueprintManager::place(int id, const Entry& entry)
{
    if (!m_transforms) return;
    Transform origin = makeTransform(entry.placement.m_position, entry.placement.m_rotation, glm::vec3(1.0f));
    std::uint32_t slot = 0;
    if (m_transforms->findSlot(std::uint32_t(id), slot))
        m_transforms->setTransform(slot, origin.getMatrix());
    else
        m_transforms->addTransform(std::uint32_t(id), origin.getMatrix());
}

void BlueprintManager::show(int id, Entry& entry)
{
    if (!m_batches || !entry.preview) return;
    place(id, entry);
    // Shape ids are never reused: a blueprint shown again takes new ones.
    entry.firstShapeId = m_nextShapeId;
    for (const BodyPreview& body : entry.preview->bodies) {
        if (body.blocks) m_batches->addShapeGridData(std::uint32_t(id), true, body.blocks);
        for (const PartPreview& part : body.parts) {
            CreationInstance instance;
            instance.shape = part.uuid;
            instance.position = {part.position.x, part.position.y, part.position.z};
            // The preview stores rotations as x, y, z, w, while the glm::quat constructor takes w
            // first.
            instance.rotation = glm::quat(part.rotation[3], part.rotation[0], part.rotation[1], part.rotation[2]);
            instance.colour = part.colour;
            m_batches->addGraphicsProxy(std::uint32_t(m_nextShapeId++), std::uint32_t(id), instance);
        }
    }
    // With ids starting at 10 and three parts, the next id is 13 and the range is 10..12. With no
    // parts the next line turns it into 10..9, which hide's loop skips.
    entry.lastShapeId = std::max(entry.firstShapeId, m_nextShapeId - 1);
    if (m_nextShapeId == entry.firstShapeId) entry.lastShapeId = entry.firstShapeId - 1;
}

void BlueprintManager::hide(int id, Entry& entry)
{
    if (!m_batches) return;
    for (std::int32_t shape = entry.firstShapeId; shape <= entry.lastShapeId; ++shape) m_batches->removeShape(std::uint32_t(shape));
    // Emptying the range keeps a second hide from removing the same shape ids again.
    entry.lastShapeId = entry.firstShapeId - 1;
    m_batches->removeShapeGridData(std::uint32_t(id));
    m_transforms->removeTransform(std::uint32_t(id));
}

void BlueprintManager::initialize(const std::string& blueprintFolder, const ShapeManager* shapes)
{
    m_folder = blueprintFolder;
    m_pShapes = shapes;
    m_entries.clear();
}

// Refuses absolute names and ".." steps by their text alone, so "a/../b" is refused even though it
// would stay inside. The joined path is then canonicalised and must lie strictly below the folder.
// Filesystem errors give an empty result rather than an exception.
std::string BlueprintManager::resolve(const std::string& folderText, const std::string& nameText)
{
    if (nameText.empty() || folderText.empty()) return {};
    const fs::path name(nameText);
    // A Windows name such as "C:x" is not absolute, yet joining it could replace the folder, hence
    // the separate root name test.
    if (name.is_absolute() || name.has_root_name()) return {};
    for (const fs::path& step : name)
        if (step == "..") return {};
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::path(folderText), error);
    if (error) return {};
    const fs::path full = fs::weakly_canonical(folder / name, error);
    if (error) return {};
    // Links are followed before the comparison, so one inside the folder cannot lead out of it.
    auto f = folder.begin();
    auto p = full.begin();
    // Comparing step by step keeps a sibling such as "blueprints2" from passing as part of
    // "blueprints", which a plain text prefix would allow.
    for (; f != folder.end(); ++f, ++p)
        if (p == full.end() || *f != *p) return {};
    return p == full.end() ? std::string() : full.string();
}

bool BlueprintManager::readCellBox(const std::string& path, const ShapeManager* shapes, glm::vec3& min, glm::vec3& max, bool& hasBox)
{
    ImportPreviewResult preview;
    return readCreation(path, shapes, preview, min, max, hasBox);
}

// The text must first parse as a JSON object; only then, and only with a shape database, is the
// preview built from it. An exception from that step becomes a logged false. True with hasBox
// false means a readable creation without a box, and min and max are then untouched.
bool BlueprintManager::readCreation(const std::string& path, const ShapeManager* shapes, ImportPreviewResult& preview,
                                    glm::vec3& min, glm::vec3& max, bool& hasBox)
{
    hasBox = false;
    const std::string text = readTextFile(path);
    Json::Value root;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        LOG_ERROR("Failed to read blueprint ", path);
        return false;
    }
    if (shapes == nullptr) return true;
    try {
        buildImportPreviewFromText(text, preview, *shapes);
    } catch (const std::exception& e) {
        LOG_ERROR("Failed to read blueprint ", path, ": ", e.what());
        return false;
    }
    if (preview.boundsEmpty()) return true;
    // Blocks are a quarter unit; the maximum corner lies past the last cell.
    const Vec3i& lo = preview.cellBoundsMin;
    const Vec3i& hi = preview.cellBoundsMax;
    min = glm::vec3(float(lo.x), float(lo.y), float(lo.z)) * 0.25f;
    // Cells 0 to 4 along an axis span 0 to 1.25 units: the last cell starts at 1.0 and is a
    // quarter unit wide.
    max = glm::vec3(float(hi.x + 1), float(hi.y + 1), float(hi.z + 1)) * 0.25f;
    hasBox = true;
    return true;
}

// Everything is read into a local entry first, so a failure leaves a blueprint already kept under
// this id as it was. On success the new entry replaces it and starts out visible, even if the old
// one was hidden.
bool BlueprintManager::addBlueprint(int id, const std::string& name, const Transform& placement)
{
    const std::string path = resolve(m_folder, name);
    if (path.empty()) {
        LOG_WARNING("Refused blueprint name outside the blueprint folder: ", name);
        return false;
    }
    Entry entry;
    entry.name = name;
    bool hasBox = false;
    auto preview = std::make_shared<ImportPreviewResult>();
    if (!readCreation(path, m_pShapes, *preview, entry.box.min, entry.box.max, hasBox)) return false;
    if (hasBox && !entry.box.empty()) {
        const glm::vec3 c = entry.box.min + glm::abs(entry.box.max - entry.box.min) * 0.5f;
        // A box from 0 to 1.25 has its middle at 0.625; times 4 is 2.5, truncated to 2, giving
        // 0.5. Truncation goes towards zero, so -0.625 gives -0.5.
        entry.centre = glm::trunc(c * 4.0f) * 0.25f;
    }
    entry.placement = makeTransform(placement.m_position, placement.m_rotation, glm::vec3(1.0f));
    entry.preview = std::move(preview);
    Entry& kept = m_entries[id];
    // The old entry must be hidden before it is overwritten, since the move replaces the id range
    // hide needs. A newly created entry has no preview and skips this.
    if (m_batches && kept.preview && kept.visible) hide(id, kept);
    kept = std::move(entry);
    show(id, kept);
    return true;
}

void BlueprintManager::toggleVisible(int id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) return;
    Entry& entry = found->second;
    entry.visible = !entry.visible;
    entry.visible ? show(id, entry) : hide(id, entry);
}

bool BlueprintManager::isVisible(int id) const
{
    const Entry* e = entry(id);
    return e != nullptr && e->visible;
}

const BlueprintManager::Entry* BlueprintManager::entry(int id) const
{
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : &found->second;
}

Transform BlueprintManager::getOriginOffset(int id) const
{
    const Entry* e = entry(id);
    return makeTransform(e != nullptr ? -e->centre : glm::vec3(0.0f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f));
}

const std::string* BlueprintManager::getName(int id)
{
    const Entry* e = entry(id);
    return e != nullptr ? &e->name : nullptr;
}

Transform BlueprintManager::getTransform(int id)
{
    const Entry* e = entry(id);
    if (e == nullptr) return Transform{};
    return placementTransform(e->placement, makeTransform(e->centre, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)));
}

void BlueprintManager::setTransform(int id, const Transform& transform)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) return;
    // Blueprints are never scaled.
    const Transform centre = makeTransform(transform.m_position, transform.m_rotation, glm::vec3(1.0f));
    // Undoes the offset getTransform adds. With centre (1, 0, 0) and no rotation, an origin at x =
    // 10 is reported as 11, and setting 21 stores 20. A hidden blueprint only stores the result;
    // show places it later.
    found->second.placement = placementTransform(centre, getOriginOffset(id));
    if (m_batches && found->second.visible) place(id, found->second);
}

// The box is in the creation's own frame and does not follow the placement.
Bounds BlueprintManager::getBounds(int id)
{
    const Entry* e = entry(id);
    return e != nullptr ? e->box : Bounds{};
}

}  // namespace tilebuilder
