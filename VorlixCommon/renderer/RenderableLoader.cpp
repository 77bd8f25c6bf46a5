/*
 * Reads JSON definitions and appends levels of detail to a renderable. Control runs from
 * loadRenderable through loadRenderableFile to parseRenderable, which calls parseSubMesh for the
 * entries of a level; loadRenderableFromJson joins at parseRenderable with JSON that is already
 * parsed. Parsing builds two structures side by side, the renderable's levels with their sub-mesh
 * records and the LodMetaData with their custom values, and they are matched by index alone.
 * applyMaterialFlags runs after a load and relies on that match to turn material flags into pass
 * masks. Bad input is mostly logged and skipped or replaced by a default, so a load can succeed
 * with fewer levels, sub-meshes, textures or animations than the definition lists.
 */
#include "VorlixCommon/renderer/RenderableLoader.h"

#include <algorithm>
#include <string_view>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/MeshResource.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/TextureUtil.h"

namespace RenderableUtil {

namespace {

namespace def = renderable_definition;

// One shared null that outlives its callers, so that member() can return a reference even when
// there is nothing to refer to.
const Json::Value& nullValue()
{
    static const Json::Value value;
    return value;
}

// Member access that never throws: anything but an object has no members.
bool has(const Json::Value& object, const char* key) { return object.isObject() && object.isMember(key); }

// Because a null has no members either, calls can be nested without checks: member(member(x,
// "material"), "flags") is null if either step is absent. The has() test comes first since the
// JSON library's operator[] with a key raises an error on arrays, texts and numbers. The result
// refers into object, which must outlive it.
const Json::Value& member(const Json::Value& object, const char* key)
{
    if (!has(object, key))
        return nullValue();
    return object[key];
}

// A present member converts by the JSON library's rules (null reads as "", 0 or false); an absent
// one gives the fallback, and so does a value of a type that does not convert, with an error.
std::string readText(const Json::Value& object, const char* key, const std::string& fallback)
{
    if (!has(object, key))
        return fallback;
    const Json::Value& value = object[key];
    if (value.isConvertibleTo(Json::stringValue))
        return value.asString();
    logError(logConcat("'", key, "' is not a text"), __LINE__);
    return fallback;
}

// Numbers and booleans come back as their text and null as "". An array or object is logged and
// also gives "", which the texture loop in parseSubMesh then passes over like an empty name.
std::string textOf(const Json::Value& value)
{
    if (value.isConvertibleTo(Json::stringValue))
        return value.asString();
    logError("A list element is not a text", __LINE__);
    return {};
}

// A text such as "12" is not converted by the library and gives the fallback with an error; true
// reads as 1 and an explicit null as 0, not as the fallback.
float readFloat(const Json::Value& object, const char* key, float fallback)
{
    if (!has(object, key))
        return fallback;
    const Json::Value& value = object[key];
    if (value.isConvertibleTo(Json::realValue))
        return value.asFloat();
    logError(logConcat("'", key, "' is not a number"), __LINE__);
    return fallback;
}

// Numbers convert too, zero to false and others to true. An explicit null reads as false even
// where the fallback is true, so "shadow": null turns the shadow off just as false does.
bool readBool(const Json::Value& object, const char* key, bool fallback)
{
    if (!has(object, key))
        return fallback;
    const Json::Value& value = object[key];
    if (value.isConvertibleTo(Json::booleanValue))
        return value.asBool();
    logError(logConcat("'", key, "' is not a boolean"), __LINE__);
    return fallback;
}

// The global can be null, so callers test the result before they use it.
ResourceManager* resources() { return g_vorlixResourceManager; }

// Null stands for three cases: no resource manager, a path that checkContentPath turned down, or
// whatever the manager itself reports as null. Callers treat them alike and log their own message,
// so a refused path leaves two error lines.
MeshResource* loadMesh(std::uint32_t layout, const std::string& path, const std::string& contentVariable)
{
    if (resources() == nullptr)
        return nullptr;
    const std::string checked = checkContentPath(path, contentVariable);
    if (checked.empty())
        return nullptr;
    return resources()->loadMesh(layout, checked);
}

// Reads and parses a whole JSON file for the load; false (logged) when it cannot be.
bool readJsonFile(const std::string& path, Json::Value& root)
{
    const std::string text = readTextFile(path);
    // An empty text is the sole sign of failure here, so a file without content is refused with
    // the same message as one that cannot be opened.
    if (text.empty()) {
        logError("Could not open file: '" + printablePath(path) + "'.", __LINE__);
        return false;
    }
    // Tested before parsing, so the parser never gets more than kMaxDefinitionBytes. The limit
    // holds for material list files as well, as they are read through this function.
    if (text.size() > kMaxDefinitionBytes) {
        logError("File too large: '" + printablePath(path) + "' has " + std::to_string(text.size()) +
                     " bytes, at most " + std::to_string(kMaxDefinitionBytes) + " are read.",
                 __LINE__);
        return false;
    }
    std::string errors;
    if (!parseJsonText(text, root, errors)) {
        logError("Failed to parse file: '" + printablePath(path) + "' error: '" + errors + "'.", __LINE__);
        return false;
    }
    return true;
}

// Names must match exactly, including case. An unknown name gives 0, which adds nothing when the
// caller ORs it in, and no error is logged for it.
std::uint32_t layoutBit(const std::string& name)
{
    static const std::pair<std::string_view, std::uint32_t> kNames[] = {
        {"POSITION", VertexLayout_Position},          {"UV0", VertexLayout_Uv0},
        {"UV1", VertexLayout_Uv1},                    {"UV2", VertexLayout_Uv2},
        {"UV3", VertexLayout_Uv3},                    {"TANGENT", VertexLayout_Tangent},
        {"TANGENTS", VertexLayout_Tangent},           {"NORMAL", VertexLayout_Normal},
        {"VERTEX_COLOR", VertexLayout_VertexColor},   {"BLEND_INDICES", VertexLayout_BlendIndices},
        {"BLEND_WEIGHTS", VertexLayout_BlendWeights},
    };
    for (const auto& [text, bit] : kNames) {
        if (name == text)
            return bit;
    }
    return 0;
}

// The format the resource manager loads a texture of the slot with.
std::uint32_t textureKind(TextureSlot slot)
{
    switch (slot) {
    case TextureSlot::Diffuse:
    case TextureSlot::Asg:
        return 2;
    case TextureSlot::Normal:
        return 4;
    case TextureSlot::AmbientOcclusion:
        return 3;
    default:
        return 7;
    }
}

// A mesh can have fewer vertex buffers than bounds or material names, so an index past the end
// gives null instead of reading outside the vector.
rend::PipelineState* subMeshBuffer(const MeshResource& mesh, std::uint32_t index)
{
    return index < mesh.m_vertexBuffers.size() ? mesh.m_vertexBuffers[index] : nullptr;
}

// Adds one animation per usable entry; an entry that fails a check is logged and skipped, so
// positions in level.animations need not match positions in the list.
void loadAnimations(const Json::Value& list, rend::RenderableLod& level, const std::string& contentVariable)
{
    if (!list.isArray())
        return;
    for (Json::ArrayIndex k = 0; k < list.size(); ++k) {
        const Json::Value entry = list[k];
        const std::string number = std::to_string(k);
        if (!has(entry, "name")) {
            logError("Animation " + number + " is missing 'name' field", __LINE__);
            continue;
        }
        if (!has(entry, "file")) {
            logError("Animation " + number + " is missing 'file' field", __LINE__);
            continue;
        }
        const std::string name = readText(entry, "name", {});
        const std::string file = readText(entry, "file", {});
        const bool looping = readBool(entry, "looping", false);
        const bool reference = readBool(entry, "reference", false);
        // The layout is 0, which asks for no vertex streams, as only the animation set of this
        // mesh is used.
        MeshResource* animMesh = loadMesh(def::kAnimationVertexLayout, file, contentVariable);
        if (animMesh == nullptr) {
            logError("Failed to load animation " + number + " '" + name + "' file '" + file + "'", __LINE__);
            continue;
        }
        AnimationSet* set = animMesh->m_animationSet.get();
        if (set == nullptr || set->animations().empty()) {
            logError("Animation " + number + " '" + name + "' file '" + file + "' has no animations", __LINE__);
            continue;
        }
        // The switches are set on the set that the mesh resource owns, not on a copy. The level
        // stores just the pointer, so that resource has to live as long as the level uses it.
        set->setLooping(looping);
        set->setReference(reference);
        if (set->animations().size() > 1) {
            logError("Animation " + number + " file '" + file +
                         "' has more then one animation. all animations will be merged in to '" + name + "'",
                     __LINE__);
        }
        level.animations.push_back({name, set});
    }
}

// The custom value of a sub-mesh record: the entry's own, with the material's flags copied in.
Json::Value recordCustom(const Json::Value& entry, const Json::Value& material, bool& hasCustom)
{
    Json::Value custom;
    if (has(entry, "custom")) {
        custom = entry["custom"];
        hasCustom = true;
    }
    if (!has(material, "flags"))
        return custom;
    // Null is let through because indexing a null value with a key turns it into an object; on a
    // text, number or array the same access would raise an error. For example, custom {"shadow":
    // false} with flags ["ALPHA"] ends as {"shadow": false, "material": {"flags": ["ALPHA"]}}.
    if (!custom.isNull() && !custom.isObject()) {
        logError("A sub-mesh 'custom' value that is not an object is replaced to hold the material flags", __LINE__);
        custom = Json::Value(Json::objectValue);
    }
    Json::Value& materialMember = custom["material"];
    if (!materialMember.isNull() && !materialMember.isObject())
        materialMember = Json::Value(Json::objectValue);
    materialMember["flags"] = material["flags"];
    // The flag is only ever set, never cleared, since it gathers the answer over all sub-meshes
    // and levels of the load.
    hasCustom = true;
    return custom;
}

// A missing "hlsl" is logged but still yields a usable description: hlsl is then the shared null,
// so the reads below fall back to the debug shader, mainVS, mainPS and no defines.
void applyMaterial(rend::SubMesh& record, const Json::Value& material)
{
    const Json::Value& hlsl = member(material, "hlsl");
    if (hlsl.isNull())
        logError("Error: Missing hlsl definition!", __LINE__);
    const std::string shaderPath = readText(hlsl, "shader", def::kDebugShaderPath);
    record.shaderDesc.shaderResource =
        resources() != nullptr ? resources()->getShader(MaterialManager::materialShaderPath(shaderPath)) : nullptr;
    record.shaderDesc.vertexEntry = readText(hlsl, "vs", def::kDefaultVertexEntry);
    record.shaderDesc.pixelEntry = readText(hlsl, "ps", def::kDefaultPixelEntry);
    record.shaderDesc.defines.clear();
    const Json::Value& defines = member(hlsl, "defines");
    if (defines.isArray()) {
        for (const Json::Value& define : defines)
            record.shaderDesc.defines.push_back(textOf(define));
    }
}

}  // namespace

// The line is a parameter so that __LINE__ is expanded at the call and the log names the place
// that found the problem.
void logError(const std::string& message, int line)
{
    logWrite(formatLogText(kLogSource, line, message), LogColour::Error, LogFlag::Error);
}

std::string contentVariableOf(const std::string& path)
{
    if (path.empty() || path[0] != '$')
        return {};
    // Without a slash the whole text is returned, for example "$GAME_DATA" for "$GAME_DATA";
    // checkContentPath tells that case apart by comparing lengths.
    const std::size_t slash = path.find('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string checkContentPath(const std::string& path, const std::string& contentVariable)
{
    const std::string variable = contentVariableOf(path);
    // The variable must be shorter than the path, which means a slash follows it. The names are
    // compared whole, so "$GAME_DATA2/a.mesh" does not pass as "$GAME_DATA". An empty
    // contentVariable allows no further root.
    const bool allowedRoot =
        !variable.empty() && variable.size() < path.size() &&
        (variable == "$GAME_DATA" || variable == "$SURVIVAL_DATA" || (!contentVariable.empty() && variable == contentVariable));
    bool parentStep = false;
    std::size_t start = 0;
    // Walks the components between slashes. For "$GAME_DATA/../a" it compares "$GAME_DATA", ".."
    // and "a", and the second sets parentStep; a name that merely contains two dots, such as
    // "a..b", is accepted. The last component ends at path.size(), which puts start one past it
    // and stops the loop.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            parentStep = true;
        start = end + 1;
    }
    if (!allowedRoot || parentStep || path.find('\\') != std::string::npos || hasControlCharacter(path)) {
        logError("Path outside its content folder: '" + printablePath(path) + "'", __LINE__);
        return {};
    }
    return path;
}

// An empty list is not the same as an absent one: it asks for no streams and gives 0. ["POSITION",
// "UV0", "NORMAL"] gives 0x1 | 0x2 | 0x40 = 0x43. For an object the member values are read, not
// the keys, and elements that are not texts are ignored.
std::uint32_t vertexLayoutFromIncludes(const Json::Value& value)
{
    if (value.isNull())
        return def::kDefaultVertexLayout;
    if (!value.isArray() && !value.isObject())
        return 0;
    std::uint32_t flags = 0;
    for (const Json::Value& name : value) {
        if (name.isString())
            flags |= layoutBit(name.asString());
    }
    return flags;
}

std::shared_ptr<rend::Renderable> loadRenderable(const std::string& path, std::shared_ptr<RenderableMetaData>& metaOut,
                                                 bool instanced, const RenderableLoadOptions& options)
{
    auto renderable = std::make_shared<rend::Renderable>(instanced);
    // On failure the new renderable is dropped and metaOut keeps what the caller had in it.
    if (!loadRenderableFile(path, *renderable, metaOut, options))
        return {};
    if (!instanced)
        renderable->m_transforms.emplace_back();
    return renderable;
}

std::shared_ptr<rend::Renderable> loadRenderableFromJson(const Json::Value& root,
                                                         std::shared_ptr<RenderableMetaData>& metaOut,
                                                         const Json::Value& materials,
                                                         const std::string& contentVariable)
{
    auto renderable = std::make_shared<rend::Renderable>(true);
    parseRenderable(root, *renderable, metaOut, materials, contentVariable);
    return renderable;
}

bool loadRenderableFile(const std::string& path, rend::Renderable& renderable,
                        std::shared_ptr<RenderableMetaData>& metaOut, const RenderableLoadOptions& options)
{
    Json::Value root;
    if (!readJsonFile(path, root))
        return false;
    Json::Value materials;
    // Both files are read before parsing starts, so a failure leaves the renderable untouched
    // rather than half filled.
    if (!options.materialListPath.empty() && !readJsonFile(options.materialListPath, materials))
        return false;
    return parseRenderable(root, renderable, metaOut, materials, contentVariableOf(path));
}

bool parseRenderable(const Json::Value& root, rend::Renderable& renderable,
                     std::shared_ptr<RenderableMetaData>& metaOut, const Json::Value& materials,
                     const std::string& contentVariable)
{
    const Json::Value& lodList = member(root, "lodList");
    if (!lodList.isNull() && !lodList.isArray())
        logError("'lodList' is not a list", __LINE__);
    std::vector<LodMetaData> lodMetas;
    bool hasCustom = false;
    const Json::ArrayIndex lodCount = lodList.isArray() ? lodList.size() : 0;
    if (lodCount > kMaxLods) {
        logError("Renderable has " + std::to_string(lodCount) + " levels of detail, only the first " +
                     std::to_string(kMaxLods) + " are loaded",
                 __LINE__);
    }
    for (Json::ArrayIndex l = 0; l < lodCount && l < kMaxLods; ++l) {
        const Json::Value& lod = lodList[l];
        const std::string meshPath = readText(lod, "mesh", def::kDefaultMeshPath);
        MeshResource* mesh = loadMesh(vertexLayoutFromIncludes(member(lod, "includes")), meshPath, contentVariable);
        if (mesh == nullptr) {
            logError("Could not load mesh '" + meshPath + "'.", __LINE__);
            // The cube is loaded with the default layout, not the level's "includes". Its path
            // starts with $GAME_DATA, so it passes the path check whatever the contentVariable is.
            mesh = loadMesh(def::kDefaultVertexLayout, def::kDefaultMeshPath, contentVariable);
            if (mesh == nullptr) {
                // Without the fallback there are no sub-meshes, bounds or material names to build on.
                logError("Could not load mesh '" + def::kDefaultMeshPath + "'. The level is skipped.", __LINE__);
                // Skipping here happens before anything is appended, so the distances, the custom
                // data and the levels stay in step; the levels that follow simply move up.
                continue;
            }
        }
        std::vector<MeshResource*> poseMeshes;
        // The first missing key ends the search, so "pose2" without "pose1" is not read. A pose
        // that is present but fails to load is only skipped, and the next one takes its place in
        // poseMeshes.
        for (const char* key : {"pose0", "pose1", "pose2"}) {
            if (!has(lod, key))
                break;
            const std::string posePath = readText(lod, key, {});
            MeshResource* pose = loadMesh(def::kPoseVertexLayout, posePath, contentVariable);
            if (pose == nullptr) {
                logError("Could not load pose mesh '" + posePath + "'. The pose is skipped.", __LINE__);
                continue;
            }
            poseMeshes.push_back(pose);
        }

        rend::RenderableLod level;
        level.skeleton = mesh->m_skeleton.get();
        level.animationSet = mesh->m_animationSet.get();
        // This stays the path the definition asked for, even when the cube was loaded in its
        // place.
        level.meshPath = meshPath;
        LodMetaData lodMeta;

        const Json::Value& subMeshMap = member(lod, "subMeshMap");
        // The test keeps a level without a map from logging an error for each material name. Names
        // are looked up from the mesh side, so sub-meshes that share a material name all use the
        // same entry, and map keys the mesh does not know are ignored without a message.
        if (has(lod, "subMeshMap")) {
            for (std::uint32_t i = 0; i < mesh->m_materialNames.size(); ++i) {
                const std::string& name = mesh->m_materialNames[i];
                if (!has(subMeshMap, name.c_str())) {
                    logError("Could find subMesh with material name '" + name + "'.", __LINE__);
                    continue;
                }
                parseSubMesh(subMeshMap[name], i, materials, *mesh, poseMeshes, level, lodMeta, hasCustom,
                             contentVariable);
            }
        }
        const Json::Value& subMeshList = member(lod, "subMeshList");
        // This is no alternative to the map: a level with both gets the map's records first and
        // then the list's, and both count towards kMaxSubMeshes.
        if (subMeshList.isArray()) {
            const auto count = static_cast<std::uint32_t>(mesh->m_bounds.size());
            for (Json::ArrayIndex p = 0; p < subMeshList.size(); ++p) {
                const Json::Value& element = subMeshList[p];
                const Json::Value& idxValue = member(element, "idx");
                if (has(element, "idx") && !idxValue.isConvertibleTo(Json::uintValue)) {
                    logError("Sub-mesh entry " + std::to_string(p) + " has an 'idx' that is no unsigned integer",
                             __LINE__);
                    continue;
                }
                // Without "idx" the position in the list is the sub-mesh index. With [{}, {"idx":
                // 0}, {}] the entries use sub-meshes 0, 0 and 2, so one sub-mesh can be drawn by
                // several entries. An explicit null converts to 0 and does not fall back to the
                // position.
                const std::uint32_t idx = has(element, "idx") ? idxValue.asUInt() : p;
                if (idx >= count) {
                    logError("Trying to access submesh: " + std::to_string(idx) + " but mesh: " + meshPath +
                                 " only has: " + std::to_string(count) + " submeshes.",
                             __LINE__);
                    continue;
                }
                parseSubMesh(element, idx, materials, *mesh, poseMeshes, level, lodMeta, hasCustom, contentVariable);
            }
        }

        // From here to the end of the loop no step skips the level, so it adds exactly one
        // distance, one LodMetaData and one level. A continue placed between these pushes would
        // shift the custom data against the levels.
        renderable.m_lodDistances.push_back(readFloat(lod, "maxViewDistance", 0.0f));
        if (has(lod, "custom")) {
            lodMeta.custom = lod["custom"];
            hasCustom = true;
        }
        lodMetas.push_back(std::move(lodMeta));
        loadAnimations(member(lod, "animationList"), level, contentVariable);
        renderable.m_lods.push_back(std::move(level));
    }
    // Without levels or custom data metaOut is not written. Material flags alone are enough to
    // make metadata, in which case its root custom value is null.
    if (!renderable.m_lods.empty() && (has(root, "custom") || hasCustom)) {
        auto meta = std::make_shared<RenderableMetaData>();
        meta->custom = member(root, "custom");
        meta->lods = std::move(lodMetas);
        metaOut = std::move(meta);
    }
    return true;
}

void parseSubMesh(const Json::Value& entry, std::uint32_t subMeshIndex, const Json::Value& materials,
                  MeshResource& mesh, const std::vector<MeshResource*>& poseMeshes, rend::RenderableLod& level,
                  LodMetaData& lodMeta, bool& hasCustom, const std::string& contentVariable)
{
    // The prototype holds what the records of this entry share: vertex stream, bounds, pose
    // streams and textures. The loop at the end copies it once per material and adds the shader.
    rend::SubMesh prototype;
    prototype.vertexStream = subMeshBuffer(mesh, subMeshIndex);
    if (subMeshIndex < mesh.m_bounds.size()) {
        const MeshBounds& bounds = mesh.m_bounds[subMeshIndex];
        MinMaxBox box;
        box.min = bounds.min;
        box.max = bounds.max;
        box.toBounds(prototype.bounds);
    }

    const std::uint32_t vertexCount = prototype.vertexStream != nullptr ? prototype.vertexStream->vertexCount() : 0;
    for (MeshResource* pose : poseMeshes) {
        rend::PipelineState* poseBuffer = subMeshBuffer(*pose, subMeshIndex);
        // A pose stream is accepted only with the same vertex count as the base sub-mesh. A
        // refused pose leaves no gap, so if pose0 does not fit, pose1 becomes the first extra
        // stream.
        if (poseBuffer != nullptr && poseBuffer->vertexCount() == vertexCount) {
            prototype.extraVertexStreams.push_back(poseBuffer);
            continue;
        }
        logError("Pose submesh vertex count (" + pose->m_name + ") does not match the submeshes vertex count of (" +
                     mesh.m_name + ")",
                 __LINE__);
    }

    const Json::Value& textureList = member(entry, "textureList");
    if (textureList.isArray() || textureList.isObject()) {
        for (const Json::Value& value : textureList) {
            const std::string name = textOf(value);
            // An empty name leaves its slot without a texture, as shape sets write it.
            if (name.empty())
                continue;
            const std::string checked = checkContentPath(name, contentVariable);
            if (checked.empty() || resources() == nullptr)
                continue;
            // The slot comes from the file name, not from the position or key in the list, and
            // decides the format to load. A texture that cannot be loaded is left out, so the
            // record may hold fewer textures than the list names.
            if (TextureResource* texture = resources()->loadTexture(checked, textureKind(getTextureSlotFromName(name))))
                prototype.textures.push_back(texture);
        }
    }

    Json::Value jMaterialList(Json::arrayValue);
    if (has(entry, "material")) {
        const Json::Value& value = entry["material"];
        Json::Value material;
        if (value.isString()) {
            const std::string name = value.asString();
            if (has(materials, name.c_str()))
                material = materials[name];
            else
                logError("Could not find material: '" + name, __LINE__);
        } else {
            material = value;
        }
        // Brings the three forms to one list: an array is used as it is, a single material becomes
        // a list of one, and null, which is also what an unknown name leaves, becomes an empty
        // list. The lookup by name applies to the "material" value itself, not to texts inside an
        // array.
        if (material.isNull() || material.isArray())
            jMaterialList = material.isArray() ? material : Json::Value(Json::arrayValue);
        else
            jMaterialList.append(material);
    }
    VORLIX_ASSERT(jMaterialList.size() > 0);

    for (const Json::Value& material : jMaterialList) {
        // The check comes before both pushes below, so a full level gains neither a record nor a
        // custom value and the two lists keep equal lengths. The count covers the whole level, not
        // just this entry.
        if (level.subMeshes.size() >= kMaxSubMeshes) {
            logError("Level of mesh '" + level.meshPath + "' has more than " + std::to_string(kMaxSubMeshes) +
                         " sub-meshes; the rest of sub-mesh " + std::to_string(subMeshIndex) + " is dropped",
                     __LINE__);
            return;
        }
        rend::SubMesh record = prototype;
        applyMaterial(record, material);
        // A value is pushed for every record, null if there is no custom data, because
        // applyMaterialFlags finds the value of record j at index j.
        lodMeta.subMeshCustom.push_back(recordCustom(entry, material, hasCustom));
        level.subMeshes.push_back(std::move(record));
    }
}

std::uint32_t applyMaterialFlags(rend::Renderable& renderable, const RenderableMetaData* meta)
{
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < renderable.m_lods.size(); ++i) {
        std::vector<rend::SubMesh>& subMeshes = renderable.m_lods[i].subMeshes;
        for (std::size_t j = 0; j < subMeshes.size(); ++j) {
            std::uint32_t passMask = def::kPassMaskOpaque;
            if (meta != nullptr) {
                const Json::Value* custom = &nullValue();
                // Metadata with fewer levels or values than the renderable is tolerated: the
                // records beyond it read the shared null and get the opaque mask.
                if (i < meta->lods.size() && j < meta->lods[i].subMeshCustom.size())
                    custom = &meta->lods[i].subMeshCustom[j];
                const Json::Value& flags = member(member(*custom, "material"), "flags");
                if (flags.isArray()) {
                    static const std::pair<std::string_view, std::uint32_t> kFlags[] = {
                        {"ALPHA", def::kPassMaskAlpha},
                        {"ALPHA_BACKFACE", def::kPassMaskAlphaBackface},
                        {"ADDITIVE", def::kPassMaskAdditive},
                        {"GLASS", def::kPassMaskGlass},
                    };
                    const auto named = [&flags](std::string_view wanted) {
                        for (const Json::Value& flag : flags) {
                            if (flag.isString() && flag.asString() == wanted)
                                return true;
                        }
                        return false;
                    };
                    // The order of the table decides, not the order of the flags in the material:
                    // ["GLASS", "ALPHA"] gives the ALPHA mask 0x104, as the search stops at the
                    // first name found. Unknown flags leave the mask opaque.
                    for (const auto& [name, mask] : kFlags) {
                        if (named(name)) {
                            passMask = mask;
                            break;
                        }
                    }
                }
                // The switches act on plain sub-meshes as well: an author who turns a sub-mesh's
                // shadow off means it, flags or not.
                if (!readBool(*custom, "shadow", true))
                    passMask &= ~def::kShadowPasses;
                // Runs on the mask left by the step above. An opaque 0x82 becomes 0x80 with
                // "shadow" false and 0x2 with "shadowOnly" true; with both set nothing remains and
                // the mask is 0. The additive and glass masks hold no shadow bits, so "shadowOnly"
                // also takes them to 0.
                if (readBool(*custom, "shadowOnly", false))
                    passMask &= def::kShadowPasses;
            }
            subMeshes[j].passMask = passMask;
            // Gathers the union for the caller: one opaque and one ALPHA sub-mesh give 0x82 |
            // 0x104 = 0x186.
            result |= passMask;
        }
    }
    return result;
}

MinMaxBox computeBounds(const rend::Renderable& renderable, std::uint32_t lodIndex)
{
    MinMaxBox box;
    if (lodIndex >= renderable.m_lods.size())
        return box;
    // Starts from the empty box, so the first sub-mesh sets the result and the others widen it. A
    // level without sub-meshes also returns the empty box, and callers should test isEmpty()
    // before using its corners.
    for (const rend::SubMesh& subMesh : renderable.m_lods[lodIndex].subMeshes)
        box.merge(MinMaxBox::fromBounds(subMesh.bounds));
    return box;
}

}  // namespace RenderableUtil
