// Poses and draws N characters of the game data (the third-person base and its seven body parts,
// playing "run" at different phases) through the animated mesh and the renderable processor: each
// frame every skeleton is evaluated, its skinning matrices uploaded and the models drawn skinned.
// For comparison the same meshes are drawn in the same run without posing and with a shader
// permutation that skips the skinning. Frame time is measured to glFinish: the median of 15 frames
// after 3 warm-up frames. The pixel columns count what each way covered, so a way that drew
// nothing shows.
//
//   bench_character_draw [characters]      (default: 1, 16 and 64 characters)
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "VorlixCommon/renderer/RenderableLoader.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "platform/gpu/GpuContext.h"

#include "HeadlessDevice.h"

namespace {

constexpr int kWarmUp = 3;
constexpr int kFrames = 15;
constexpr int kSize = 256;
// Bits 0x80 and 0x02. The draw in main passes 0x80 to the processor, so the mask the models are
// registered with has to keep that bit.
constexpr std::uint32_t kPassMask = 0x82;
const char* const kMaterials = "$GAME_DATA/Character/Materials/charactermaterials.json";
const char* const kBase = "$GAME_DATA/Character/Char_Male/Animations/char_male_tp.rend";
const char* const kShader = "$GAME_DATA/Shaders/glsl/character_skinned.glsl";

// Fixes the image size and the frame counts, so that both ways of drawing are timed under the same
// conditions and differ only in `draw`.
template <typename Draw>
double medianFrameMilliseconds(rend::GLRenderer& renderer, Draw draw)
{
    return bench::medianFrameMilliseconds(renderer, kSize, kWarmUp, kFrames, draw);
}

// Counts the texels of the back buffer whose first three bytes are not all equal. A neutral texel
// such as 40, 40, 40 is left out whether it is background or model, while 40, 41, 40 counts, so
// the figure shows that something coloured was drawn rather than the exact area.
std::size_t coveredPixels(rend::GLRenderer& renderer)
{
    std::vector<std::uint8_t> texels;
    renderer.getDevice()->getBackBuffer()->readBack(0, 0, texels);
    std::size_t covered = 0;
    // The bound `i + 3` keeps a whole four-byte texel in range, and an empty read-back gives 0.
    for (std::size_t i = 0; i + 3 < texels.size(); i += 4)
        covered += texels[i] != texels[i + 2] || texels[i + 1] != texels[i + 2] ? 1 : 0;
    return covered;
}

// The order sets the ids: main adds each part under its index plus one, so "head" gets 1 and
// "backpack" gets 7.
std::vector<std::string> bodyParts()
{
    std::vector<std::string> paths;
    for (const char* slot : {"head", "chest", "hands", "feet", "legs", "hair", "backpack"})
        paths.push_back(std::string("$GAME_DATA/Character/Char_Classic/Char_classic_male/char_classic_male_") + slot + ".rend");
    return paths;
}

// Every sub-mesh of the model drawn with or without the skinning.
void setUnskinned(AnimatedMesh& mesh, std::uint32_t slots, bool unskinned)
{
    // The bound is inclusive because the parts' ids start at 1: with seven parts the loop visits 0
    // to 7, and ids without a sub-mesh are skipped.
    for (std::uint32_t id = 0; id <= slots; ++id) {
        if (!mesh.hasSubMesh(id)) continue;
        for (rend::RenderableLod& lod : mesh.getSubMesh(id).renderable->m_lods)
            for (rend::SubMesh& subMesh : lod.subMeshes) {
                std::vector<std::string>& defines = subMesh.shaderDesc.defines;
                // Removing the define first keeps it in the list at most once however often this
                // is called, and is all that happens when skinning is wanted again. The name must
                // match the permutation main adds to the shader.
                defines.erase(std::remove(defines.begin(), defines.end(), "UNSKINNED"), defines.end());
                if (unskinned) defines.push_back("UNSKINNED");
            }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::uint32_t> counts = {1, 16, 64};
    if (argc > 1)
        counts = {static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10))};

    // Mesh caches are written only below a folder named "Cache".
    const std::filesystem::path cache = std::filesystem::temp_directory_path() / "vorlix_bench_character_draw" / "Cache";
    std::filesystem::create_directories(cache / "Mesh");
    bench::HeadlessDevice headless(LogFlag::Error | LogFlag::Warning);
    if (!headless.open(kSize, cache))
        return 1;
    rend::GLRenderer& renderer = headless.renderer;
    rend::GLDevice* device = renderer.getDevice();
    ResourceManager resources(2);
    resources.setTaskManager(nullptr);
    TransformManager transforms;
    MaterialManager::loadMaterialFile(resources, kMaterials, {});
    // The material set registers the skinned permutations; the reference one is ours.
    if (ShaderResource* shader = resources.getShader(kShader)) shader->addPermutation("mainVS", "mainCharacter", {"UNSKINNED"});
    device->finishShaderCompiles();
    rend::RenderableProcessor processor(&renderer, 0);

    AnimatedMesh::Services services;
    services.processor = &processor;
    services.resources = &resources;
    // Only the materials path of the options is passed on; the metadata is dropped when the loader
    // returns.
    services.loadRenderable = [](const std::string& path, const AnimatedMesh::LoadOptions& options) {
        std::shared_ptr<RenderableMetaData> meta;
        return RenderableUtil::loadRenderable(path, meta, false, RenderableLoadOptions{options.materialsPath});
    };
    const std::vector<std::string> parts = bodyParts();
    // The rest orientation of the character's models, at the game's model scale.
    const glm::quat rest = glm::angleAxis(3.14159265f, glm::vec3(0, 0, 1)) * glm::angleAxis(3.14159265f / 2, glm::vec3(1, 0, 0));

    std::printf("%10s %18s %18s %8s %18s %18s\n", "characters", "skinned (ms)", "unskinned (ms)", "ratio", "skinned (px)",
                "unskinned (px)");
    for (std::uint32_t count : counts) {
        // Side of the smallest square grid that holds every character: 16 give 4, 5 give 3.
        const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
        std::vector<std::unique_ptr<AnimatedMesh>> characters;
        // Parallel to `characters`: a character without the animation still adds a null, so that
        // index i means the same character in both.
        std::vector<SkeletonAnimation*> runs;
        for (std::uint32_t i = 0; i < count; ++i) {
            auto mesh = std::make_unique<AnimatedMesh>(services);
            if (!mesh->setBaseRenderable("", kBase, kMaterials, kPassMask, false)) {
                std::fprintf(stderr, "the character base did not load\n");
                return 1;
            }
            for (std::uint32_t slot = 0; slot < parts.size(); ++slot) mesh->addRenderable(slot + 1, kPassMask, false, parts[slot], kMaterials);
            mesh->createSkeleton();
            mesh->setVisible(true);
            Transform placement;
            // Fills the grid row by row: with a side of 4, character 5 stands in column 1 of row
            // 1, at (1.2, 1.2, 0).
            placement.setPosition({float(i % side) * 1.2f, float(i / side) * 1.2f, 0.0f});
            placement.setRotation(rest);
            placement.setScale(glm::vec3(0.25f));
            mesh->setInstanceData(placement);
            SkeletonAnimation* run = mesh->getSkeleton() ? mesh->getSkeleton()->getAnimation("run", true) : nullptr;
            if (run != nullptr) {
                run->enabled = true;
                run->looping = true;
                run->weight = 1.0f;
                run->setTime(0.05f * float(i));
            }
            runs.push_back(run);
            characters.push_back(std::move(mesh));
        }
        const float extent = 1.2f * float(side);
        const glm::vec3 centre(0.5f * extent, 0.5f * extent, 0.8f);
        // The camera backs off with the grid, and the constant parts keep it clear of a single
        // character. For 16 characters the extent is 4.8, so the eye is 10.68 in front of the
        // centre and 5.32 above it.
        const glm::mat4 view = glm::lookAtRH(centre + glm::vec3(0.0f, -1.6f * extent - 3.0f, 0.9f * extent + 1.0f), centre,
                                             glm::vec3(0, 0, 1));
        // Near and far are swapped on purpose for reversed depth: a point 0.1 away maps to depth 1
        // and one 2000 away to 0.
        const glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(60.0f), 1.0f, 2000.0f, 0.1f);
        const auto draw = [&] {
            transforms.upload();
            processor.updateVisibility();
            processor.render(view, projection, 0x80, {});
        };

        // Time advances by a fixed 1/60 per frame, however long the frame took, so each run goes
        // through the same poses. The skeleton is evaluated before the shader constants are
        // updated, and all characters are posed before the one shared draw.
        const double skinnedMs = medianFrameMilliseconds(renderer, [&] {
            for (std::uint32_t i = 0; i < count; ++i) {
                if (runs[i] != nullptr) runs[i]->addTime(1.0f / 60.0f);
                AnimatedMesh& mesh = *characters[i];
                Transform placement = mesh.getTransform();
                if (mesh.getSkeleton() != nullptr) mesh.getSkeleton()->updateAnimations(placement.getMatrix());
                mesh.updateShaderConstants();
            }
            draw();
        });
        // Has to be read here, before the next frames draw over the image.
        const std::size_t skinnedPixels = coveredPixels(renderer);

        // Nothing switches the define back for these meshes, so the skinned frames must be timed
        // first.
        for (auto& mesh : characters) setUnskinned(*mesh, std::uint32_t(parts.size()), true);
        // The changed defines select another permutation; finishing compiles here keeps that work
        // out of the timed frames.
        device->finishShaderCompiles();
        // The bare draw leaves out the animation step and the constant update too, so the ratio
        // covers posing, upload and skinning together: 3 ms against 2 ms prints 1.50.
        const double unskinnedMs = medianFrameMilliseconds(renderer, draw);
        const std::size_t unskinnedPixels = coveredPixels(renderer);
        std::printf("%10u %18.3f %18.3f %8.2f %18zu %18zu\n", count, skinnedMs, unskinnedMs, skinnedMs / unskinnedMs,
                    skinnedPixels, unskinnedPixels);
        // The comma makes both calls the loop's body; the update comes second so that it runs with
        // the mesh already hidden.
        for (auto& mesh : characters) mesh->setVisible(false), mesh->updateShaderConstants();
    }
    return 0;
}
