/*
 * Loads the gizmo's visible and pick meshes through Assimp and finds the handle that a mouse ray
 * hits. Loading flattens each mesh part into plain triangles with the node transforms already
 * applied, then files it under its handle number. Picking moves the ray into the gizmo's own
 * space, tests the pick triangles of one tool there and returns the hit point in world space.
 * Until a load has filled the arrays, picking finds no triangles and returns -1.
 */
#include "editor/GizmoMeshes.h"

#include <cfloat>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "VorlixCommon/Framework/Console.h"

namespace ordwright {

namespace {

struct ToolFile {
    const char* name;
    // The handle of each part, in file order.
    int handles[3];
};
// GizmoRenderables.cpp holds the same part order in kPartHandles. The two tables must change
// together, or the handle drawn under the mouse is not the one picked.
constexpr ToolFile kFiles[3] = {{"move tool", {2, 0, 1}}, {"rotationtool", {4, 3, 5}}, {"scaletool", {8, 6, 7}}};

glm::mat4 toGlm(const aiMatrix4x4& m)
{
    // Assimp names elements by row letter and column number, while glm takes whole columns, so the
    // elements are passed column by column. The translation a4, b4, c4 ends up in glm's fourth
    // column.
    return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
}

// Every mesh's triangles with the transforms of the nodes that place it, by mesh index.
void collect(const aiScene& scene, const aiNode& node, const glm::mat4& parent, std::vector<std::vector<float>>& meshes)
{
    // Parent first, then the node's own transform, so a vertex goes from mesh space up through
    // each ancestor. A mesh placed by two nodes is appended twice, once per placement.
    const glm::mat4 world = parent * toGlm(node.mTransformation);
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const unsigned index = node.mMeshes[i];
        if (index >= scene.mNumMeshes || index >= meshes.size())
            continue;
        const aiMesh& mesh = *scene.mMeshes[index];
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            // Triangulation leaves points and lines as faces of one or two indices; they have no
            // area to hit and would break the nine-float layout.
            if (face.mNumIndices != 3)
                continue;
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned v = face.mIndices[k];
                if (v >= mesh.mNumVertices)
                    continue;
                const aiVector3D& p = mesh.mVertices[v];
                const glm::vec4 placed = world * glm::vec4(p.x, p.y, p.z, 1.0f);
                meshes[index].insert(meshes[index].end(), {placed.x, placed.y, placed.z});
            }
        }
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        collect(scene, *node.mChildren[i], world, meshes);
}

bool readParts(const std::string& path, std::vector<std::vector<float>>& parts)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
    if (scene == nullptr || scene->mRootNode == nullptr || scene->mNumMeshes < 3) {
        LOG_ERROR("The gizmo mesh '", path, "' could not be read with its three parts");
        return false;
    }
    // The lists must be sized before the walk, because collect skips a mesh index that has no
    // list. The importer owns the scene and frees it on return, so collect copies the vertices
    // out.
    parts.assign(scene->mNumMeshes, {});
    collect(*scene, *scene->mRootNode, glm::mat4(1.0f), parts);
    return true;
}

// The ray parameter of a hit inside the triangle (edges excluded); false for a miss or a ray
// parallel to its plane. The sign of t is not tested: a handle behind the eye still counts.
bool hitTriangle(const float* tri, const glm::vec3& origin, const glm::vec3& dir, float& t)
{
    const glm::vec3 a(tri[0], tri[1], tri[2]), b(tri[3], tri[4], tri[5]), c(tri[6], tri[7], tri[8]);
    const glm::vec3 e1 = b - a, e2 = c - a;
    const glm::vec3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    // A zero determinant means the ray is parallel to the plane or the triangle has no area.
    // Either sign passes, so triangles are hit from both sides.
    if (det == 0.0f)
        return false;
    const float f = 1.0f / det;
    const glm::vec3 s = origin - a;
    const float u = f * glm::dot(s, p);
    const glm::vec3 q = glm::cross(s, e1);
    const float v = f * glm::dot(dir, q);
    // u and v are the hit's weights along e1 and e2. For the triangle (0,0,0), (1,0,0), (0,1,0)
    // and a ray from (0.25, 0.25, 1) along (0, 0, -1), both are 0.25 and t is 1. The negated test
    // also turns NaN into a miss.
    if (!(u > 0.0f && u < 1.0f && v > 0.0f && v < 1.0f && u + v > 0.0f && u + v < 1.0f))
        return false;
    t = f * glm::dot(e2, q);
    return true;
}

}  // namespace

bool GizmoMeshes::load(const std::string& folder)
{
    // Stays false until all six files are read. After a failure, tools read earlier in the loop
    // already hold their new meshes, so isLoaded tells whether the set is complete.
    m_bLoaded = false;
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const ToolFile& file : kFiles) {
        std::vector<std::vector<float>> visible, pick;
        if (!readParts(base + file.name + ".fbx", visible) || !readParts(base + file.name + "_col.fbx", pick))
            return false;
        // Parts beyond the third are ignored. Part 0 of the move tool, for example, goes to handle
        // 2.
        for (int part = 0; part < 3; ++part) {
            m_visible[std::size_t(file.handles[part])] = std::move(visible[std::size_t(part)]);
            m_pick[std::size_t(file.handles[part])] = std::move(pick[std::size_t(part)]);
        }
    }
    m_bLoaded = true;
    return true;
}

// The comparison is strict: with the centre at view depth -5, a point at -4 is in front and one at
// -5 is not.
bool GizmoMeshes::inFrontHalf(const glm::mat4& view, const glm::vec3& centre, const glm::vec3& point)
{
    // The view looks down its -z: a larger z is nearer the eye.
    return (view * glm::vec4(point, 1.0f)).z > (view * glm::vec4(centre, 1.0f)).z;
}

int GizmoMeshes::pick(int tool, const Transform& gizmo, const glm::vec3& origin, const glm::vec3& direction,
                      glm::vec3& grab, const glm::mat4* frontHalfView) const
{
    if (tool < 7 || tool > 9)
        return -1;
    Transform placement = gizmo;
    const glm::mat4 world = placement.getMatrix();
    const glm::mat4 inverse = glm::inverse(world);
    const glm::vec3 localOrigin = glm::vec3(inverse * glm::vec4(origin, 1.0f));
    // The w of 0 keeps the translation out of the direction. It is not normalised afterwards, so t
    // means the same in local and world space and can be compared between handles.
    const glm::vec3 localDir = glm::vec3(inverse * glm::vec4(direction, 0.0f));
    int best = -1;
    float bestT = FLT_MAX;
    for (int handle = (tool - 7) * 3; handle < (tool - 7) * 3 + 3; ++handle) {
        const Triangles& triangles = m_pick[std::size_t(handle)];
        const bool frontOnly = frontHalfView != nullptr && handle >= 3 && handle <= 5;
        for (std::size_t i = 0; i + 9 <= triangles.size(); i += 9) {
            float t = 0.0f;
            if (!hitTriangle(triangles.data() + i, localOrigin, localDir, t))
                continue;
            const glm::vec3 point = glm::vec3(world * glm::vec4(localOrigin + localDir * t, 1.0f));
            if (frontOnly && !inFrontHalf(*frontHalfView, placement.m_position, point))
                continue;
            // On equal t the lower handle number wins, since a later one must be strictly nearer.
            if (t < bestT) {
                bestT = t;
                best = handle;
                grab = point;
            }
            // Reached by the first accepted triangle even when another handle is nearer, so the
            // rest of this handle's triangles are not tested.
            break;
        }
    }
    return best;
}

}  // namespace ordwright
