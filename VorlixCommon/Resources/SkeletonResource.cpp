/*
 * Extracts the bone hierarchy of an imported scene into flat data, and rebuilds a linked node tree
 * from such data. importSkeleton collects bind offsets from the meshes, finds the sub-tree that
 * holds the bones and stores it in pre-order with a child count per node. create relies on exactly
 * that order and those counts to restore parents and children, and refuses data where they do not
 * add up. Nodes are owned by the resource and refer to each other by plain pointers.
 */
#include "VorlixCommon/Resources/SkeletonResource.h"

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/MCO.h"

#include <assimp/scene.h>

#include <set>

namespace {

// Assimp indexes by row then column, glm by column then row. A translation in m[0][3] lands in
// result[3][0], where create reads the bind position.
glm::mat4 toColumnMajor(const aiMatrix4x4& m)
{
    glm::mat4 result(1.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result[c][r] = m[r][c];
    return result;
}

// The node whose sub-tree holds the bones: a bone itself, the parent of a bone, or the node
// where two branches with bones meet. The scene root is never a bone or a bone's parent.
const aiNode* findSkeletonRoot(const aiNode& node, const std::set<std::string>& bones, bool isSceneRoot)
{
    if (!isSceneRoot) {
        if (bones.count(node.mName.C_Str()))
            return &node;
        for (unsigned c = 0; c < node.mNumChildren; ++c)
            if (bones.count(node.mChildren[c]->mName.C_Str()))
                return &node;
    }
    const aiNode* answer = nullptr;
    for (unsigned c = 0; c < node.mNumChildren; ++c) {
        const aiNode* found = findSkeletonRoot(*node.mChildren[c], bones, false);
        if (!found)
            continue;
        // A second branch with bones makes this node their meeting point; with one branch, the
        // node found inside it is passed up unchanged.
        if (answer)
            return &node;
        answer = found;
    }
    return answer;
}

void listNames(const aiNode& node, std::vector<std::string>& names)
{
    names.push_back(node.mName.C_Str());
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        listNames(*node.mChildren[c], names);
}

// Children are indices into the record list, so they stay valid while that list grows.
struct Record {
    std::string name;
    glm::mat4 local{1.0f};
    std::vector<std::size_t> children;
};

// Emits a node before its sub-trees, so the child count alone is enough to restore the nesting.
void writeNodes(const std::vector<Record>& records, std::size_t index, std::vector<MCO::NodeData>& out)
{
    out.push_back({records[index].name, records[index].local, std::uint32_t(records[index].children.size())});
    for (std::size_t child : records[index].children)
        writeNodes(records, child, out);
}

}  // namespace

// The given indices decide the order of boneBinds, which is overwritten even if the import fails
// later.
bool SkeletonResource::importSkeleton(MCO& data, const aiScene& scene, std::map<std::string, std::uint32_t> boneIndices)
{
    data.boneBinds.assign(boneIndices.size(), MCO::BoneBindData{});
    std::set<std::string> bones;
    for (unsigned m = 0; scene.mMeshes && m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned b = 0; mesh.mBones && b < mesh.mNumBones; ++b) {
            const std::string name = mesh.mBones[b]->mName.C_Str();
            const auto index = boneIndices.find(name);
            // The first mesh that mentions a bone supplies its offset; names without an index or
            // with one beyond the table are ignored.
            if (index == boneIndices.end() || index->second >= data.boneBinds.size() || bones.count(name))
                continue;
            data.boneBinds[index->second] = {name, toColumnMajor(mesh.mBones[b]->mOffsetMatrix)};
            bones.insert(name);
        }
    }
    const aiNode* root = scene.mRootNode ? findSkeletonRoot(*scene.mRootNode, bones, true) : nullptr;
    std::vector<std::string> names;
    if (root)
        listNames(*root, names);
    if (names.empty()) {
        LOG_ERROR("Did not find root bone in skeleton !");
        return false;
    }
    std::vector<Record> records;
    for (const std::string& name : names) {
        const aiNode* node = scene.mRootNode->FindNode(name.c_str());
        if (!node) {
            LOG_ERROR("Could not find scene node for bone '", name, "'!");
            return false;
        }
        records.push_back({name, toColumnMajor(node->mTransformation), {}});
    }
    // Records are in pre-order from the skeleton root, so the first one is the root record.
    for (std::size_t r = 1; r < records.size(); ++r) {
        const aiNode* node = scene.mRootNode->FindNode(records[r].name.c_str());
        if (!node) {
            LOG_ERROR("Could not find scene node for bone '", records[r].name, "'!");
            return false;
        }
        if (!node->mParent)
            continue;
        // Parents are matched by name, and the first record with that name takes the child.
        for (Record& parent : records)
            if (parent.name == node->mParent->mName.C_Str()) {
                parent.children.push_back(r);
                break;
            }
    }
    data.nodes.clear();
    writeNodes(records, 0, data.nodes);
    // writeNodes reaches only records linked below the first one, so a smaller count means that
    // some record found no parent.
    if (data.nodes.size() != records.size()) {
        LOG_ERROR("The amount of bones added to mco did not match the boneCount");
        return false;
    }
    return true;
}

// Returns null if the child counts do not fit the node list. For counts 2, 1, 0, 0 the second node
// goes under the first, the third under the second, and the fourth under the first again. Data
// without nodes still yields a resource with its bind entries.
std::unique_ptr<SkeletonResource> SkeletonResource::create(const MCO& data)
{
    auto resource = std::make_unique<SkeletonResource>();
    for (const MCO::BoneBindData& bind : data.boneBinds)
        resource->m_bindEntries.push_back({bind.name, hashName64(bind.name), bind.offset});
    if (data.nodes.empty())
        return resource;
    // Pre-order rebuild without recursion; each stack entry is a node still owed children.
    struct Pending {
        Node* node;
        std::uint32_t childrenLeft;
    };
    std::vector<Pending> stack;
    for (std::size_t i = 0; i < data.nodes.size(); ++i) {
        // Finished nodes are removed first, so the top of the stack is the parent of the next
        // node.
        while (!stack.empty() && stack.back().childrenLeft == 0)
            stack.pop_back();
        // No node is owed a child although nodes remain, as with two nodes whose first has count
        // 0.
        if (i > 0 && stack.empty()) {
            LOG_ERROR("Skeleton node tree uses ", i, " of its ", data.nodes.size(), " nodes");
            return nullptr;
        }
        const MCO::NodeData& nodeData = data.nodes[i];
        auto node = std::make_unique<Node>();
        node->name = nodeData.name;
        node->nameHash = hashName64(nodeData.name);
        node->index = std::uint32_t(i);
        node->localMatrix = nodeData.transform;
        node->bindRotation = glm::quat_cast(glm::mat3(nodeData.transform));
        node->inverseBindRotation = glm::inverse(node->bindRotation);
        node->bindPosition = glm::vec3(nodeData.transform[3]);
        node->localDelta = data.isMesh == 1;
        if (!stack.empty()) {
            node->parent = stack.back().node;
            node->parent->children.push_back(node.get());
            --stack.back().childrenLeft;
        }
        // The pointer must be taken before the move below empties the unique_ptr; the node itself
        // stays at the same address.
        stack.push_back({node.get(), nodeData.childCount});
        resource->m_nodes.push_back(std::move(node));
    }
    // Nodes already popped had received all their children, so only those still on the stack can
    // be short.
    for (const Pending& pending : stack)
        if (pending.childrenLeft != 0) {
            LOG_ERROR("Skeleton node tree asks for more than its ", data.nodes.size(), " nodes");
            return nullptr;
        }
    return resource;
}

// Compares hashes only and returns the first match in pre-order, or null.
const SkeletonResource::Node* SkeletonResource::findNode(const std::string& name) const
{
    const std::uint64_t hash = hashName64(name);
    for (const auto& node : m_nodes)
        if (node->nameHash == hash)
            return node.get();
    return nullptr;
}
