#pragma once
// Shared by the application-shell tests: a clock advanced by hand, a scripted window platform and
// a desktop display (the recording log sink is testsupport::RecordingConsole).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/Application/AppClock.h"
#include "game/Application/AppPlatform.h"
#include "game/Application/GameRenderStateManager.h"
#include "game/Application/StandInServices.h"
#include "game/Application/Vorlix.h"
#include "game/Settings/DisplayBackend.h"
#include "support/TestSupport.h"

namespace apptest {

// The application's pop-ups and frame renderer as the factory made them, with what they recorded.
// Without a GUI the factory makes the recording stand-in, which popUps gives.
inline StandInPopUpManager& popUps(const Vorlix& app) { return dynamic_cast<StandInPopUpManager&>(*app.m_popUpManager); }
// Runs the pop-ups' frame step, whichever pop-up manager the application has (a GUI's or not).
inline void updatePopUps(const Vorlix& app) { app.m_popUpManager->update(); }
inline GameRenderStateManager& frameRenderer(const Vorlix& app)
{
    return dynamic_cast<GameRenderStateManager&>(*app.m_renderStateManager);
}

// Replaces the application clock for the lifetime of the object.
class FakeClock {
public:
    FakeClock()
    {
        setAppClock([this] { return m_iNow; });
    }
    ~FakeClock() { setAppClock(nullptr); }
    void advanceSeconds(double seconds) { m_iNow += static_cast<std::int64_t>(seconds * 1e9); }
    std::int64_t m_iNow = 1'000'000'000'000;
};

// Each pump runs the next scripted action (or nothing); returning false is a quit in the queue.
class ScriptedPlatform : public AppPlatform {
public:
    bool pumpMessages(Vorlix& app) override
    {
        ++m_uPumps;
        if (m_pumpActions.empty()) return true;
        auto action = std::move(m_pumpActions.front());
        m_pumpActions.erase(m_pumpActions.begin());
        return action(app);
    }
    void yieldThread() override
    {
        ++m_uYields;
        if (m_onYield) m_onYield();
    }
    // No real sleep: the fake clock moves by what m_onSleep says (by default as for a yield).
    void sleepFor(double seconds) override
    {
        m_sleeps.push_back(seconds);
        if (m_onSleep) {
            m_onSleep(seconds);
        } else if (m_onYield) {
            m_onYield();
        }
    }
    bool isQuitPending() const override { return m_bQuitPending; }
    std::unique_ptr<DisplayBackend> createDisplayBackend() override
    {
        return m_makeDisplayBackend ? m_makeDisplayBackend() : nullptr;
    }
    void setCursorClip(bool clipped) override { m_bClipped = clipped; }
    void clear(const Vec3f& colour) override { m_clears.push_back(colour); }
    void present(bool verticalSync) override { ++m_uPresents; }

    std::vector<std::function<bool(Vorlix&)>> m_pumpActions;
    std::function<void()> m_onYield;
    std::function<void(double)> m_onSleep;
    std::vector<double> m_sleeps;
    bool m_bQuitPending = false;
    // Without one the application runs without display options, as without a window.
    std::function<std::unique_ptr<DisplayBackend>()> m_makeDisplayBackend;
    std::uint32_t m_uPumps = 0;
    std::uint32_t m_uYields = 0;
    std::uint32_t m_uPresents = 0;
    bool m_bClipped = false;
    std::vector<Vec3f> m_clears;
};

// A 1920 x 1080 desktop that offers its own size, so a first start chooses a borderless window.
class DesktopDisplay : public DisplayBackend {
public:
    std::vector<platform::DisplayMode> listModes() override { return {{1280, 720, 60, 32}, {1920, 1080, 60, 32}}; }
    platform::DisplaySize getScreenSize() override { return {1920, 1080}; }
    platform::FrameExtents getFramedExtents() override { return {}; }
    void bringToForeground() override {}
    void setStyle(WindowStyle) override {}
    bool setFullscreenMode(const platform::DisplayMode&) override { return true; }
    void restoreDesktopMode() override {}
    void placeWindow(int, int, int, int) override {}
    void show() override {}
    void minimise() override {}
    void restore() override {}
};

}  // namespace apptest
