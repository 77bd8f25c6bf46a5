/*
 * Stands in for a real renderer by turning requests into data a test can read back. Calls such as
 * clear, resize and target binding append one line of text to a list, while draws go to a second
 * list with their arguments. Matrices, textures, timing and similar state are accepted and leave
 * no trace. Because the two lists are separate, the order of a draw relative to a logged call
 * cannot be read from them.
 */
#pragma once
// A renderer that draws nothing and records what it is asked, for the processor and frame tests.
#include <string>
#include <vector>

#include "VorlixCommon/renderer/RendererI.h"

namespace rendertest {

// The pointers are kept as passed, so the renderable and sub-mesh must outlive any look at the
// record; the defines are a copy.
struct RecordedDraw {
    rend::Renderable* renderable;
    rend::SubMesh* subMesh;
    std::uint32_t instanceCount;
    std::vector<std::string> defines;
    bool depthOnly;
};

class RecordingRenderer : public rend::RendererI {
public:
    bool init(platform::gpu::GpuContext*, std::uint32_t width, std::uint32_t height, bool) override
    {
        log("init " + std::to_string(width) + "x" + std::to_string(height));
        return true;
    }
    void clear(float, float, float) override { log("clear"); }
    void setVSync(std::uint32_t) override {}
    void present() override { log("present"); }
    void beginFrameTiming() override {}
    void endFrameTiming() override {}
    // Reports no time and leaves the caller's float as it was.
    bool getGpuFrameTime(float&) override { return false; }
    void resize(std::uint32_t width, std::uint32_t height) override
    {
        log("resize " + std::to_string(width) + "x" + std::to_string(height));
    }
    void setViewMatrix(const glm::mat4&) override {}
    void setProjectionMatrix(const glm::mat4&) override {}
    void setWireframe(bool) override {}
    void setPrimitiveTopology(std::uint32_t) override {}
    void setViewport(float, float, float width, float height) override
    {
        // The origin is dropped and the size cut to whole numbers, so 127.9 is logged as 127.
        log("viewport " + std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height)));
    }
    void copyToBackBuffer(rend::RenderTargetRecord*) override { log("copyToBackBuffer"); }
    void bindBackBuffer() override { log("bindBackBuffer"); }
    void setRenderTargets(rend::RenderTargetRecord* const*, std::uint32_t count, TextureResource* depth,
                          std::uint32_t depthSlice) override
    {
        // Two targets with a depth texture at slice 3 give "targets 2 depth 3"; without depth the
        // slice is left out.
        log("targets " + std::to_string(count) + (depth != nullptr ? " depth " + std::to_string(depthSlice) : ""));
    }
    void setTextures(TextureResource* const*, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void clearShaderResources(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void drawInstanced(rend::Renderable* renderable, rend::SubMesh* subMesh, std::uint32_t instanceCount,
                       const std::vector<std::string>& defines, bool depthOnly) override
    {
        draws.push_back({renderable, subMesh, instanceCount, defines, depthOnly});
    }

    void log(const std::string& line) { calls.push_back(line); }

    std::vector<RecordedDraw> draws;
    std::vector<std::string> calls;
};

}  // namespace rendertest
