#pragma once
// One shader permutation: a separable GL program per stage, built from one GLSL file for one
// vertex entry, one pixel entry and one define list (ShaderCompiler.h tells how).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/renderer/GLResource.h"

namespace rend {

struct ShaderCompileResult;

enum class ShaderStatus : std::uint8_t {
    Empty,      // nothing asked for this stage
    Compiling,  // queued; usable after GLDevice::finishShaderCompiles
    Ready,
    Failed,     // logged once; draws with the permutation are skipped
};

class GLShader final : public GLResource {
public:
    ~GLShader() override;
    std::uint32_t* getNative(NativeKind kind) override;
    std::uint32_t* getResource() override { return nullptr; }

    // Queues the compilation of each stage whose entry name is not empty, then keeps the path,
    // the entry names and the defines.
    void create(const std::string& path, const std::string& vertexEntry,
                const std::string& pixelEntry, const std::vector<std::string>& defines);

    // Drops the built stages and queues them again from the source file as it is now.
    void rebuild();

    // True when every stage that was asked for has been built.
    bool isUsable() const;
    // Makes the GL programs of the stages that were read from the shader cache and not yet
    // bound (a failure marks the stage failed, logged); every user of the programs and their
    // reflection calls it first.
    void buildDeferred();
    bool hasFailed() const { return m_status[0] == ShaderStatus::Failed || m_status[1] == ShaderStatus::Failed; }

    // Per stage (0 vertex, 1 pixel).
    std::uint32_t m_uProgram[2] = {0, 0};
    ShaderStatus m_status[2] = {ShaderStatus::Empty, ShaderStatus::Empty};
    std::string m_path;
    std::string m_entries[2];
    // hashName64 of a uniform block's name -> its binding point, per stage.
    std::unordered_map<std::uint64_t, std::uint32_t> m_constantBufferSlots[2];
    // Texture unit -> sampler state slot, for the units the source names (#pragma sampler_state).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_samplerSlots[2];
    std::vector<std::string> m_defines;
    // The attribute locations the vertex stage reads, one bit each (set when it is built).
    std::uint32_t m_uVertexInputs = 0;
    // A cached stage's compile result, kept until the stage is first used: the driver holds a
    // built program's code and data (a quarter of a megabyte a stage and more under the software
    // rasteriser), and most permutations are never drawn in a session, none at the main menu.
    std::shared_ptr<ShaderCompileResult> m_deferred[2];
};

}  // namespace rend
