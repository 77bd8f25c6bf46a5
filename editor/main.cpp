// Entry point of the terrain editor: the window titled with the version, its GL context, then
// the application until its frame loop ends. The whole command line names a list of tiles to
// convert.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "editor/Ordwright.h"
#include "platform/gpu/GpuContext.h"
#include "platform/window/Display.h"
#include "platform/window/QuitSignal.h"
#include "platform/window/Window.h"

int main(int argc, char** argv)
{
    char title[64];
    std::snprintf(title, sizeof title, "%s - Version: 0.%d.%d", "Vandrel Editor", 2, 2);

    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    // The window covers the primary screen.
    platform::VideoSession video;
    platform::DisplaySize screen = platform::getPrimaryDisplaySize();
    if (screen.width <= 0 || screen.height <= 0)
        screen = {1280, 720};
    std::string error;
    std::unique_ptr<platform::Window> window = platform::Window::create(
        {.title = title, .clientWidth = screen.width, .clientHeight = screen.height, .resizable = true}, &error);
    if (!window) {
        std::cerr << "Window creation failed: " << error << "\n";
        return 1;
    }
    window->setPosition(0, 0);
    window->show();
    int width = 0, height = 0;
    window->getClientSize(width, height);
    if (width <= 0 || height <= 0) {
        width = screen.width;
        height = screen.height;
    }
    std::unique_ptr<platform::gpu::GpuContext> gpu = platform::gpu::createWindowContext(*window, {}, &error);
    if (!gpu)
        std::cerr << "OpenGL context creation failed: " << error << "\n";
    platform::installQuitSignalHandlers();
    {
        auto editor = std::make_unique<ordwright::Ordwright>(window.get(), gpu.get());
        editor->run(width, height, commandLine);
        editor->shutdown();
    }
    gpu.reset();
    window->minimise();
    window.reset();
    return 0;
}
