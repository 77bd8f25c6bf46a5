/*
 * Connects a document's blueprints, grass and character to the renderer. The constructor readies
 * shaders and the shape database, attach hands the blueprints a batch factory and ties the grass
 * to a clutter drawing, and preRender runs each frame. The callbacks hold raw pointers to the
 * scene, the shapes, the grass and m_kinds, so these have to outlive them.
 */
#include "editor/TileModels.h"

#include "TileEditorCommon/Character.h"
#include "TileEditorCommon/GrassDrawing.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/CreationBatchManager.h"
#include "VorlixCommon/renderer/ShapeBatchSetUp.h"
#include "editor/BlueprintManager.h"
#include "editor/OrdwrightCharacter.h"
#include "editor/Terrain.h"
#include "editor/TerrainEntities.h"
#include "editor/TerrainGrass.h"

namespace ordwright {

TileModels::TileModels(rend::RenderableProcessor& scene) : m_scene(scene)
{
    // A renderable whose material's shader is not registered when it is made is never drawn.
    if (g_vorlixResourceManager != nullptr) {
        MaterialManager::loadMaterialFile(*g_vorlixResourceManager, tilebuilder::Character::kMaterials, {});
        MaterialManager::loadPartShaders(*g_vorlixResourceManager);
        MaterialManager::loadTerrainShaders(*g_vorlixResourceManager);
    }
    if (g_vorlixShapeManager == nullptr) {
        m_ownShapes = std::make_unique<ShapeManager>();
        m_ownShapes->loadShapeSets();
        m_ownShapes->setShapeSetsLoaded(true);
    }
    // Taken from the global in both cases, so the global has to be set by now even when the
    // database was made just above.
    m_pShapes = g_vorlixShapeManager;
}

TileModels::~TileModels()
{
    // The listener holds a raw pointer to the drawing, so it is taken off the grass first; the
    // grass therefore has to be alive here.
    if (m_pGrass != nullptr)
        m_pGrass->setRefreshListener({});
    // Released by hand because m_kinds is declared later and would otherwise be destroyed before
    // the drawing whose callback reads it.
    m_grassDrawing.reset();
}

void TileModels::attach(Terrain& document)
{
    rend::RenderableProcessor* scene = &m_scene;
    const ShapeManager* shapes = m_pShapes;
    document.getEntities()->blueprintManager().startDrawing(shapes, [scene, shapes](TransformManager* transforms) {
        return std::make_unique<CreationBatchManager>(rend::creationBatchSetUp(scene, transforms, *shapes));
    });

    m_pGrass = document.getGrass().get();
    m_grassDrawing = std::make_unique<tilebuilder::GrassDrawing>(&m_scene);
    // The tile's indices are the grass list's; the clutter drawing may know the kinds in another order.
    const std::vector<tilebuilder::ClutterDefinition> kinds = m_grassDrawing->clutterKinds();
    // If grass item 2 has the uuid of clutter kind 5, m_kinds[2] becomes 5. The table is filled
    // here and not extended later.
    m_kinds.assign(m_pGrass->items().size(), -1);
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if (kinds[k].uuid == m_pGrass->items()[i].uuid) {
                m_kinds[i] = int(k);
                break;
            }
        }
    }
    TerrainGrass* grass = m_pGrass;
    const std::vector<int>* table = &m_kinds;
    m_grassDrawing->attach(
        [grass, table](int cellX, int cellY, float px, float py, float& height, std::uint32_t& colour, Vec3f& normal) {
            glm::vec3 n(normal.x, normal.y, normal.z);
            const int item = grass->sample(cellX, cellY, px, py, height, colour, n);
            normal = Vec3f{n.x, n.y, n.z};
            // An item beyond the table, such as one added after attach, gives -1 just as a
            // negative item does.
            return item < 0 || std::size_t(item) >= table->size() ? -1 : (*table)[std::size_t(item)];
        },
        [grass] { return std::make_pair(grass->width(), grass->height()); });
    tilebuilder::GrassDrawing* drawing = m_grassDrawing.get();
    m_pGrass->setRefreshListener([drawing](int xFrom, int xTo, int yFrom, int yTo) { drawing->refresh(xFrom, xTo, yFrom, yTo); });
}

void TileModels::preRender(TerrainEntities& entities)
{
    entities.blueprintManager().preRender();
    if (OrdwrightCharacter* character = entities.character())
        character->preRender();
}

}  // namespace ordwright
