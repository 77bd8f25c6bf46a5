// The headless GL device the drawing benchmarks run on, and the frame timing they share.
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "platform/gpu/GpuContext.h"
#include "Timing.h"

namespace bench {

// A square headless GL context with a renderer on it, "$GAME_DATA" pointing at the game's data folder and
// compiled shaders cached below a folder of the benchmark's own. Log lines of `logFlags` reach stderr.
// Members are torn down renderer first, console last.
struct HeadlessDevice {
    explicit HeadlessDevice(std::uint32_t logFlags) : console(0, 0, logFlags)
    {
        console.setListener([](const char* text, std::uint32_t) { std::fprintf(stderr, "%s\n", text); });
    }

    // Prints why and returns false when the device cannot be had.
    bool open(int size, const std::filesystem::path& cache)
    {
        std::string error;
        context = platform::gpu::createHeadlessContext(size, size, {}, &error);
        if (!context) {
            std::fprintf(stderr, "no GL context: %s\n", error.c_str());
            return false;
        }
        std::filesystem::create_directories(cache / "Shaders" / "Release");
        directories.addPathVariable("$GAME_DATA", (std::filesystem::path(VORLIX_DATA_DIR) / "Data").string());
        g_cacheFolder = cache.string();
        if (!renderer.init(context.get(), size, size, false)) {
            std::fprintf(stderr, "the renderer did not start\n");
            return false;
        }
        return true;
    }

    UTILS::Console console;
    std::unique_ptr<platform::gpu::GpuContext> context;
    DirectoryManager directories;
    rend::GLRenderer renderer;
};

// The raw library's program of the two GLSL sources, for the benchmarks' hand-written draws; 0 when
// it does not link.
inline GLuint linkProgram(const char* vertexSource, const char* fragmentSource)
{
    const auto stage = [](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    const GLuint vertex = stage(GL_VERTEX_SHADER, vertexSource), fragment = stage(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

// The median time of `frames` whole frames after `warmUp` untimed ones: back buffer bound and
// cleared, `draw`, then glFinish.
template <typename Draw>
double medianFrameMilliseconds(rend::GLRenderer& renderer, int size, int warmUp, int frames, Draw draw)
{
    return medianMilliseconds(warmUp, frames, [&] {
        renderer.getDevice()->bindBackBuffer();
        renderer.setViewport(0, 0, size, size);
        renderer.clear(0.1f, 0.1f, 0.1f);
        draw();
        glFinish();
    });
}

}  // namespace bench
