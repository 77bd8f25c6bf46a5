#pragma once
#include <cstdlib>
#include <memory>
#include <string>

#include "game/Application/SdlAppPlatform.h"
#include "platform/gpu/GpuContext.h"
#include "platform/window/Window.h"

// A window with an OpenGL context for a play test whose game loads textures (parts and joints do
// as soon as they are built): the SDL platform over it, or none when no context could be made.
// Without a display SDL draws off screen.
struct WindowedPlatform {
    AppPlatform* open(int width, int height)
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = platform::Window::create({.title = "Vandrel", .clientWidth = width, .clientHeight = height}, &error);
        if (window) gpu = platform::gpu::createWindowContext(*window, {}, &error);
        if (!gpu) return nullptr;
        sdlPlatform = std::make_unique<SdlAppPlatform>(*window, gpu.get(), nullptr);
        return sdlPlatform.get();
    }
    void close()
    {
        sdlPlatform.reset();
        gpu.reset();
        window.reset();
    }
    std::string error;
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::gpu::GpuContext> gpu;
    std::unique_ptr<SdlAppPlatform> sdlPlatform;
};
