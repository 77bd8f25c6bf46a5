#pragma once
// The instances of one projectile kind for one frame: the data the instanced draw of the kind's
// mesh uploads. Refilled every frame; ids count over all kinds of the frame.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

    // meshPath: the renderable definition the kind is drawn with; empty when it has none.
    explicit ProjectileInstanceBatch(std::string meshPath) : m_meshPath(std::move(meshPath)) {}

    void clear()
    {
        m_ids.clear();
        m_instances.clear();
        m_built = false;
    }
    void addInstance(std::uint32_t id, const MeshInstanceData& data)
    {
        m_ids.push_back(id);
        m_instances.push_back(data);
    }
    // Marks the instance data complete for the frame's draw.
    void build() { m_built = true; }

    const std::string& getMeshPath() const { return m_meshPath; }
    const std::vector<std::uint32_t>& getInstanceIds() const { return m_ids; }
    const std::vector<MeshInstanceData>& getInstances() const { return m_instances; }
    bool isBuilt() const { return m_built; }

private:
    std::string m_meshPath;
    std::vector<std::uint32_t> m_ids;
    std::vector<MeshInstanceData> m_instances;
    bool m_built = false;
};
