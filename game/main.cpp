// Entry point of the game: locale, crash reports, start-up options, the store platform, the
// window, then the application object until its main loop ends.
#include <cstdlib>
#include <functional>
#include <iostream>
#include <locale>
#include <memory>
#include <string>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/Version.h"
#include "VorlixCommon/Physics/PhysicsHeap.h"
#include "game/Application/FatalError.h"
#include "game/Application/SdlAppPlatform.h"
#include "game/Application/StartupOptions.h"
#include "game/Application/Vorlix.h"
#include "platform/crash/CrashReporter.h"
#include "platform/gpu/GpuContext.h"
#include "platform/memory/HeapPolicy.h"
#include "platform/store/LocalWorkshop.h"
#include "platform/store/StorePlatform.h"
#include "platform/window/MessageBox.h"
#include "platform/window/QuitSignal.h"
#include "platform/window/Window.h"

namespace {
// Crash reports stay in the per-user data folder; the application folder tree is not set up yet
// when the reporter starts.
std::string crashFolder()
{
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::string(home) + "/.local/share";
    } else {
        base = "..";
    }
    return base + "/Osterik/Vandrel/Crashes";
}

// Whatever escapes the application is logged and shown, and the program then ends through its
// normal shut-down instead of terminating without a word. False when something escaped.
bool runCatching(const char* what, const std::function<void()>& step)
{
    std::string message;
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown exception";
    }
    LOG_ERROR("Unhandled error during ", what, ": ", message);
    std::cerr << "Unhandled error during " << what << ": " << message << "\n";
    showMessageBox("Fatal Error", std::string("Unhandled error during ") + what + ":\n" + message);
    return false;
}

void useSystemLocale()
{
    try {
        std::locale::global(std::locale(""));
    } catch (const std::exception&) {
        // An unknown LANG keeps the classic locale; file names stay UTF-8 bytes either way.
    }
}
}  // namespace

namespace {
// The store's workshop: a folder tree the programs of this machine share.
std::unique_ptr<platform::store::LocalWorkshop> startLocalWorkshop(const platform::store::StorePlatform& store)
{
    platform::store::LocalWorkshopSettings settings;
    settings.userId = store.getLocalUserId();
    settings.userName = store.getLocalUserName();
    auto workshop = std::make_unique<platform::store::LocalWorkshop>(settings);
    workshop->setLogHook([](int severity, const std::string& text) {
        if (severity > 0) {
            LOG_WARNING(text);
        } else {
            logInfo(text);
        }
    });
    if (!workshop->init()) return nullptr;
    return workshop;
}
}  // namespace

int main(int argc, char** argv)
{
    platform::memory::keepFreedMemory();
    usePhysicsHeap();
    useSystemLocale();

    std::unique_ptr<platform::crash::CrashReporter> crashReporter;
    if (!platform::crash::isDebuggerAttached()) {
        crashReporter = std::make_unique<platform::crash::CrashReporter>(platform::crash::CrashReporterSettings{
            crashFolder(), "vandrel_0_3", "Vandrel", std::string("0.3.1.") + std::to_string(g_buildNumber)});
        g_crashReporter = crashReporter.get();
    }

    setMessageBoxFunction([](const std::string& caption, const std::string& text) {
        platform::showMessageBox(caption, text, platform::MessageBoxKind::Error);
    });

    StartupOptions options;
    parseCommandLine(options, joinCommandLine(argc - 1, argv + 1));

    platform::store::StorePlatform store;
    if (options.m_bUseSteam == 1) {
        if (!store.init()) {
            std::cerr << "SteamAPI_Init() failed\n";
            showMessageBox("Fatal Error", "Steam must be running to play this game (SteamAPI_Init() failed).\n");
            return 1;
        }
        if (!store.isLoggedOn()) {
            std::cerr << "Steam user is not logged in\n";
            showMessageBox("Fatal Error",
                           "Steam user must be logged in to play this game (SteamUser()->BLoggedOn() returned false).\n");
            return 1;
        }
    }
    std::unique_ptr<platform::store::LocalWorkshop> workshop;
    if (options.m_bUseSteam == 1) workshop = startLocalWorkshop(store);

    std::string error;
    std::unique_ptr<platform::Window> window =
        platform::Window::create({.title = "Vandrel", .clientWidth = 1280, .clientHeight = 720}, &error);
    if (!window) {
        std::cerr << "Window creation failed: " << error << "\n";
        return kWindowCreationFailedExitCode;
    }
    window->show();

    std::unique_ptr<platform::gpu::GpuContext> gpu = platform::gpu::createWindowContext(*window, {}, &error);
    if (!gpu) std::cerr << "OpenGL context creation failed: " << error << "\n";

    // From here SIGINT and SIGTERM end the game like closing its window: the settings are saved
    // and the services shut down.
    platform::installQuitSignalHandlers();

    bool clean = true;
    {
        SdlAppPlatform appPlatform(*window, gpu.get(), options.m_bUseSteam == 1 ? &store : nullptr);
        g_vorlix = new Vorlix(&appPlatform);
        int code = 0;
        clean = runCatching("the run", [&] { code = g_vorlix->run(options); });
        if (code != 0) showFatalError(code);

        clean = runCatching("shut-down", [&] { g_vorlix->shutdown(); }) && clean;
        delete g_vorlix;
        g_vorlix = nullptr;
    }
    gpu.reset();
    window->minimise();
    window.reset();
    workshop.reset();
    if (options.m_bUseSteam == 1) store.shutdown();
    g_crashReporter = nullptr;
    crashReporter.reset();
    return clean ? 0 : 1;
}
