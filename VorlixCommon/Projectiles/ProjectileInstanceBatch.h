#pragma once
// The instances of one projectile kind for one frame: the data the instanced draw of the kind's
// mesh uploads. Refilled every frame; ids count over all kinds of the frame.
//
// With a renderer running, the first build loads the kind's mesh as an instanced renderable and
// from then on every build copies the frame's instances into its mesh instance batch, which keeps
// the renderable in the processor while it has instances. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rend {
class MeshInstanceBatch;
class RenderableProcessor;
}  // namespace rend

// 80 bytes per instance: the instance matrix transposed, then a word 0xffffffff and three zeros.
struct MeshInstanceData {
    std::array<float, 16> matrix{};
    std::array<std::uint32_t, 4> extra{};
};
static_assert(sizeof(MeshInstanceData) == 80);

class ProjectileInstanceBatch {
public:
    static constexpr std::uint32_t kPassMask = 128;
    static constexpr std::size_t kInstanceCapacity = 256;
    // The material set the kinds' renderable definitions name their materials in.
    static constexpr const char* kMaterialsPath = "$GAME_DATA/Objects/Materials/partmaterials.json";

    // meshPath: the renderable definition the kind is drawn with; empty when it has none.
    explicit ProjectileInstanceBatch(std::string meshPath);
    ~ProjectileInstanceBatch();
    ProjectileInstanceBatch(const ProjectileInstanceBatch&) = delete;
    ProjectileInstanceBatch& operator=(const ProjectileInstanceBatch&) = delete;

    // Also empties the drawn batch, which takes its renderable out of the processor.
    void clear();
    void addInstance(std::uint32_t id, const MeshInstanceData& data)
    {
        m_ids.push_back(id);
        m_instances.push_back(data);
    }
    // Marks the instance data complete for the frame's draw and hands it to the drawn batch.
    void build();
    // Frees the drawn batch and its GPU buffers while the renderer still runs; nothing is drawn
    // for the kind afterwards.
    void releaseDrawing();

    // The processor the kind is drawn through, before the first build; without one the frame
    // renderer's scene processor is used.
    void setProcessor(rend::RenderableProcessor* processor) { m_processor = processor; }

    const std::string& getMeshPath() const { return m_meshPath; }
    const std::vector<std::uint32_t>& getInstanceIds() const { return m_ids; }
    const std::vector<MeshInstanceData>& getInstances() const { return m_instances; }
    bool isBuilt() const { return m_built; }
    // Null until a build found a renderer and the mesh loaded.
    const rend::MeshInstanceBatch* getDrawnBatch() const { return m_drawn.get(); }

private:
    void loadDrawing();

    std::string m_meshPath;
    std::vector<std::uint32_t> m_ids;
    std::vector<MeshInstanceData> m_instances;
    bool m_built = false;
    bool m_loadTried = false;
    rend::RenderableProcessor* m_processor = nullptr;
    std::unique_ptr<rend::MeshInstanceBatch> m_drawn;
};
