#pragma once
// The shared, read-only skeleton of one mesh: its node tree with bind poses and the bind entries
// that tie each vertex bone index to a node name and an offset matrix.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct MCO;
struct aiScene;

class SkeletonResource {
public:
    struct Node {
        Node* parent = nullptr;
        std::vector<Node*> children;
        std::string name;
        std::uint64_t nameHash = 0;
        std::uint32_t index = 0;
        glm::mat4 localMatrix{1.0f};
        glm::quat bindRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::quat inverseBindRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 bindPosition{0.0f};
        // Positions of animations are expressed in the node's own rotated frame.
        bool localDelta = false;
    };
    struct BindEntry {
        std::string name;
        std::uint64_t nameHash = 0;
        glm::mat4 offset{1.0f};
    };

    // Fills the skeleton part of the data (nodes in pre-order, bind entries by bone index).
    static bool importSkeleton(MCO& data, const aiScene& scene, std::map<std::string, std::uint32_t> boneIndices);
    // Null, with an error, when the node list is not exactly one pre-order tree: the counts in a
    // cache file are not trusted.
    static std::unique_ptr<SkeletonResource> create(const MCO& data);

    const Node* findNode(const std::string& name) const;
    const std::vector<std::unique_ptr<Node>>& nodes() const { return m_nodes; }
    const std::vector<BindEntry>& bindEntries() const { return m_bindEntries; }
    const Node* root() const { return m_nodes.empty() ? nullptr : m_nodes.front().get(); }

private:
    std::vector<std::unique_ptr<Node>> m_nodes;
    std::vector<BindEntry> m_bindEntries;
};
