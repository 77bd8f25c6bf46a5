/*
 * Turns material JSON files and a built-in table into shader permutations registered on a
 * ResourceManager. A material goes through loadMaterialFile and registerMaterial to
 * addPermutation, while a table row goes through registerRow to addShaderWithPermutations. Shader
 * names under the HLSL folder are mapped to the same GLSL paths that the table rows get, so later
 * steps can look a shader up by one key, whichever route made it. loadShaders registers the whole
 * set for a program; the other loaders that end in finishShaderCompiles register a subset for one
 * use.
 */
#include "VorlixCommon/Resources/MaterialManager.h"

#include <json/json.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/GLDevice.h"

namespace MaterialManager {

namespace {

// Compared as plain text by materialShaderPath, with $GAME_DATA still unexpanded, so a material
// file must spell the folder exactly like this to be mapped.
const std::string kMaterialShaderFolder = "$GAME_DATA/Shaders/hlsl/";

// One shader of the fixed table. The file is a bare name, to which engineShaderPath adds folder
// and extension; optionalDefines are defines a permutation may have or lack.
struct FixedRow {
    const char* file;
    std::vector<std::string> vertexEntries;
    std::vector<std::string> pixelEntries;
    std::vector<std::string> optionalDefines;
};

const std::vector<std::string> kMain = {"mainVS"};
const std::vector<std::string> kMainPS = {"mainPS"};
// Shared by post_blur, post_smart_blur and post_dof, which have one pixel entry per direction.
const std::vector<std::string> kDirectional = {"mainHorizontalPS", "mainVerticalPS"};

// Used in two places: partsRow appends these to its pixel entries, and loadMaterialFile gets them
// as extras for each part material. A name added here adds permutations in both.
const std::vector<std::string> kPartMaterialEntries = {"visualizationValid", "visualizationInvalid",
                                                       "visualizationColor"};
const char* const kPartMaterialFile = "$GAME_DATA/Objects/Materials/partmaterials.json";

// The part materials name their own pixel entry and defines; the passes add theirs.
FixedRow partsRow()
{
    // Five pixel entries come out: the two named here, then the three visualization ones.
    std::vector<std::string> pixelEntries = {"mainDifAsgNor", "mainDif"};
    pixelEntries.insert(pixelEntries.end(), kPartMaterialEntries.begin(), kPartMaterialEntries.end());
    return {"instanced_object_parts", kMain, pixelEntries, {"GBUFFER", "SHADOW_PASS", "ALPHA"}};
}

// The entry lists go in as one list per stage, vertex before pixel, and the bare name becomes the
// GLSL path that getShader is later asked for.
void registerRow(ResourceManager& resources, const FixedRow& row)
{
    resources.addShaderWithPermutations({row.vertexEntries, row.pixelEntries}, row.optionalDefines,
                                        engineShaderPath(row.file));
}

// Builds the table anew on each call; the subset loaders walk it and keep the rows they name. Row
// order matters, because the editor's changes go by position.
std::vector<FixedRow> fixedTable(Program program)
{
    std::vector<FixedRow> rows = {
        {"editor", {"texturedToolVS"}, {"texturedToolPS"}, {"DISCARD_BEHIND_CENTER", "SELECTED"}},
        {"instanced_object_simple", kMain, kMainPS, {}},
        {"terrain_standard", kMain, kMainPS, {"GBUFFER"}},
        {"terrain_clutter", kMain, kMainPS, {"GBUFFER"}},
        {"sky", {"skyVS"}, {"skyPS"}, {}},
        {"thick_line", kMain, kMainPS, {}},
        {"visualization",
         {"billboardVisualizationVS", "blockVisualizationVS", "parentTransformVisualizationVS", "visualizationVS"},
         {"goodShapeVisualizationPS", "goodShapeLowAlphaVisualizationPS", "badShapeVisualizationPS",
          "sizingVisualizationPS", "weldMarkerVisualizationPS", "goodTileVisualizationPS", "badTileVisualizationPS"},
         {"NORMALS"}},
        {"billboard", kMain, kMainPS, {"TRANSFORM_BUFFER"}},
        partsRow(),
        {"debug", kMain, kMainPS, {}},
        {"particles", kMain, kMainPS, {"PARTICLES_SHADOWS"}},
        {"post_shadow", kMain, kMainPS, {"QUALITY_HIGH", "QUALITY_MEDIUM"}},
        {"post_sunlight", kMain, kMainPS, {}},
        {"cone_spotlight", kMain, kMainPS, {}},
        {"sphere_pointlight", kMain, kMainPS, {}},
        {"post_ssao", kMain, kMainPS, {"QUALITY_HIGH", "QUALITY_LOW"}},
        {"post_composition", kMain, kMainPS, {}},
        {"post_bloom", kMain, kMainPS, {}},
        {"post_godrays", kMain, kMainPS, {}},
        {"post_add_bloom", kMain, kMainPS, {}},
        {"post_fxaa", kMain, kMainPS, {}},
        {"post_blur", kMain, kDirectional, {}},
        {"post_smart_blur", kMain, kDirectional, {"SMALL"}},
        {"post_dof", kMain, kDirectional, {}},
        {"debugdrawer", kMain, kMainPS, {}},
        {"post_copy", kMain, kMainPS, {}},
        {"post_copy_depth", kMain, kMainPS, {}},
    };
    // Both edits depend on the row order above: pop_back drops post_copy_depth because it is last,
    // and begin() + 4 puts basic_material after terrain_clutter and before sky. A row added at the
    // end or among the first four changes what these lines hit.
    if (program == Program::Editor) {
        rows.pop_back();
        rows.insert(rows.begin() + 4,
                    FixedRow{"basic_material",
                             kMain,
                             {"mainDifAsgNor", "visualizationValid", "visualizationInvalid", "visualizationColor",
                              "glassColorPass", "glassDepthPass", "glassFinalPass"},
                             {"GBUFFER", "PREVIEW", "ALPHA", "SHADOW_PASS"}});
    }
    return rows;
}

// Lenient: a missing or non-array value gives an empty list, and elements that are not strings are
// dropped, so ["A", 1, "B"] gives A and B.
std::vector<std::string> stringList(const Json::Value& value)
{
    std::vector<std::string> out;
    if (!value.isArray())
        return out;
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        if (value[i].isString())
            out.push_back(value[i].asString());
    }
    return out;
}

// The object is const, so looking up an absent key yields a null value and inserts nothing; null
// and other non-string values come back as an empty string.
std::string stringMember(const Json::Value& object, const char* key)
{
    const Json::Value& value = object[key];
    return value.isString() ? value.asString() : std::string();
}

// Pairs the vertex entry with each extra pixel entry and the material's own under the base
// defines, then the own pixel entry once more per name in "permutations". With the three part
// entries as extras, defines [A] and permutations [B, C], that makes 4 + 2 = 6 permutations, the
// last two with A, B and A, C.
void registerMaterial(ResourceManager& resources, const Json::Value& material,
                      const std::vector<std::string>& extraPixelEntries)
{
    // The type test comes first because the JSON library rejects a lookup by name on a number,
    // string or array; such a material ends in the error below.
    const Json::Value hlsl = material.isObject() ? material["hlsl"] : Json::Value();
    if (!hlsl.isObject()) {
        LOG_ERROR("Error: Missing hlsl definition!");
        return;
    }
    const std::string shaderName = stringMember(hlsl, "shader");
    // An empty name would be registered as a shader file of its own.
    if (shaderName.empty()) {
        LOG_ERROR("Error: Missing shader in hlsl definition!");
        return;
    }
    const std::string vertexEntry = stringMember(hlsl, "vs");
    const std::string pixelEntry = stringMember(hlsl, "ps");
    const std::vector<std::string> defines = stringList(hlsl["defines"]);
    ShaderResource* shader = resources.addShader(materialShaderPath(shaderName));

    std::vector<std::string> pixelEntries = extraPixelEntries;
    pixelEntries.push_back(pixelEntry);
    for (const std::string& entry : pixelEntries)
        shader->addPermutation(vertexEntry, entry, defines);
    for (const std::string& extra : stringList(hlsl["permutations"])) {
        // Copied afresh for each extra, so the extras are alternatives and do not pile up.
        std::vector<std::string> withExtra = defines;
        withExtra.push_back(extra);
        shader->addPermutation(vertexEntry, pixelEntry, withExtra);
    }
}

}  // namespace

std::string materialShaderPath(const std::string& name)
{
    const std::string extension = ".hlsl";
    // The length test keeps the subtraction for substr from wrapping below zero.
    // "$GAME_DATA/Shaders/hlsl/sky.hlsl" has 32 characters, 24 of folder and 5 of extension, which
    // leaves the 3 of "sky".
    if (name.rfind(kMaterialShaderFolder, 0) != 0 || name.size() < kMaterialShaderFolder.size() + extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return name;
    const std::string base =
        name.substr(kMaterialShaderFolder.size(), name.size() - kMaterialShaderFolder.size() - extension.size());
    return engineShaderPath(base);
}

std::string engineShaderPath(const std::string& baseName) { return std::string(rend::kShaderFolder) + baseName + ".glsl"; }

void loadMaterialFile(ResourceManager& resources, const std::string& path,
                      const std::vector<std::string>& extraPixelEntries)
{
    const std::string text = readTextFile(path);
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &root, &errors))
        return;
    if (!root.isArray() && !root.isObject())
        return;
    // Object members come in ascending byte order of their names, as the JSON library keeps them.
    for (const Json::Value& member : root) {
        // Null members are passed over quietly, while other values that are no object reach
        // registerMaterial and are logged there.
        if (member.isNull())
            continue;
        // One level of grouping is accepted: an array member gives one material per element, and
        // an array nested deeper is logged as lacking its hlsl definition.
        if (member.isArray()) {
            for (const Json::Value& material : member)
                registerMaterial(resources, material, extraPixelEntries);
        } else {
            registerMaterial(resources, member, extraPixelEntries);
        }
    }
}

// The order matters: a material file has to create instanced_object_terrain before it is looked
// up, the table has to run before the editor lookup, and the wait for compiles comes last so that
// it covers every permutation added above it.
void loadShaders(ResourceManager& resources, Program program)
{
    loadMaterialFile(resources, kPartMaterialFile, kPartMaterialEntries);
    if (program == Program::Game)
        loadMaterialFile(resources, "$GAME_DATA/Objects/Materials/basicmaterials.json", {});
    loadMaterialFile(resources, "$GAME_DATA/Terrain/Materials/terrainmaterials.json", {});
    loadMaterialFile(resources, "$GAME_DATA/Character/Materials/charactermaterials.json", {});

    for (const FixedRow& row : fixedTable(program))
        registerRow(resources, row);

    // The fixed table has no such row, so the shader exists only if a material file named it.
    if (ShaderResource* terrain = resources.getShader(engineShaderPath("instanced_object_terrain"))) {
        terrain->addPermutation("mainVS", "wireframe", {});
        terrain->addPermutation("mainVS", "wireframe", {"ALPHA"});
        terrain->addPermutation("mainVS", "wireframe", {"ALPHA", "FLIP_BACKFACE_NORMALS"});
    } else {
        LOG_ERROR("No material file registers '", engineShaderPath("instanced_object_terrain"),
                  "': its wireframe permutations are skipped");
    }
    // Both programs' tables hold the editor row, so these pairs extend a shader already registered
    // with its textured tool entries.
    if (ShaderResource* editor = resources.getShader(engineShaderPath("editor"))) {
        editor->addPermutation("linesVS", "linesPS", {});
        editor->addPermutation("cubeVS", "linesPS", {});
        editor->addPermutation("gridVS", "gridPS", {});
    }
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();
}

void loadToolShaders(ResourceManager& resources)
{
    for (const FixedRow& row : fixedTable(Program::Game)) {
        // Made a std::string because == on two const char* values would compare addresses, not
        // text.
        const std::string file = row.file;
        if (file == "instanced_object_simple" || file == "billboard" || file == "thick_line")
            registerRow(resources, row);
    }
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();
}

// Leaves out the wireframe permutations, which only loadShaders adds.
void loadTerrainShaders(ResourceManager& resources)
{
    loadMaterialFile(resources, "$GAME_DATA/Terrain/Materials/terrainmaterials.json", {});
    for (const FixedRow& row : fixedTable(Program::Game)) {
        if (std::string(row.file) == "terrain_standard" || std::string(row.file) == "terrain_clutter")
            registerRow(resources, row);
    }
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();
}

void loadViewShaders(ResourceManager& resources)
{
    // A row is picked by its text alone; if a table row is renamed, nothing matches here and no
    // error is raised.
    for (const FixedRow& row : fixedTable(Program::Game)) {
        if (std::string(row.file) == "post_copy" || std::string(row.file) == "visualization")
            registerRow(resources, row);
    }
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();
}

void loadParticleShaders(ResourceManager& resources)
{
    for (const FixedRow& row : fixedTable(Program::Game)) {
        if (std::string(row.file) == "particles")
            registerRow(resources, row);
    }
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();
}

// Takes the row straight from partsRow and passes the same extra entries as loadShaders, so parts
// find the same permutations whichever of the two ran.
void loadPartShaders(ResourceManager& resources)
{
    loadMaterialFile(resources, kPartMaterialFile, kPartMaterialEntries);
    registerRow(resources, partsRow());
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();
}

}  // namespace MaterialManager
