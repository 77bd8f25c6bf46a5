#pragma once
// How the game window is shown: the full-screen sizes on offer, and the window's style, size and
// place from the settings "Width", "Height" and "DisplayMode". Main thread only.
#include "game/Settings/DisplayBackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class EDisplayMode : std::int32_t { Fullscreen = 1, Windowed = 2, BorderlessWindow = 3 };
enum class EVehicleCameraMode : std::int32_t { Free = 1, Follow = 2, StrictFollow = 3 };

class DisplayOptions {
public:
    DisplayOptions();
    ~DisplayOptions();
    DisplayOptions(const DisplayOptions&) = delete;
    DisplayOptions& operator=(const DisplayOptions&) = delete;

    // Builds the list of full-screen sizes (32 bits per pixel, at least 1024 x 720, one record per
    // size with the highest refresh rate, ascending by width then height) and chooses a default
    // size when the settings hold none.
    void initialize(platform::Window& window);
    void initialize(std::unique_ptr<DisplayBackend> backend);

    // Shows the window as the settings say. A size that is not in the list gives a framed
    // 1280 x 720 window whatever the stored mode.
    void apply();

    std::int32_t getResolutionCount() const;
    // "<width>x<height>"; an index outside the list reports through the assert hook and gives "".
    std::string getResolutionText(std::int32_t index) const;
    std::string getCurrentResolutionText() const;
    // Stores the record's size as "Width" and "Height"; an index outside the list changes nothing.
    void setResolution(std::int32_t index);
    // -1 when no record has exactly that size.
    std::int32_t findResolution(std::int32_t width, std::int32_t height) const;
    // The screen's size and a borderless window when the list has that size, else a framed
    // 1280 x 720 window.
    void chooseDefaultResolution();

    // Index of the size the last apply used; -1 when it was not in the list or before any apply.
    std::int32_t getCurrentResolution() const { return m_iCurrentResolution; }
    bool isFullscreenApplied() const { return m_bFullscreenApplied; }

    // The window lost activation in full screen: back to the desktop mode, minimised.
    void suspendFullscreen();
    // The window was activated again: the full-screen mode of the size in use is set again.
    void resumeFullscreen();

    // x and y that centre a window of that outer size on the primary screen, never negative.
    void centreWindowOnScreen(std::int32_t width, std::int32_t height, std::int32_t& x, std::int32_t& y) const;

    // These work on the settings store alone.
    static std::int32_t getDisplayMode();  // 3 when absent
    static void setDisplayMode(std::int32_t mode);
    static std::string getDisplayModeName(std::int32_t mode);  // language tag, or "Select mode"
    static std::string getDisplayModeText();
    static std::int32_t getVehicleCameraMode();  // 2 when absent
    static void setVehicleCameraMode(std::int32_t mode);
    // The stored mode (0 when absent) plus one, 4 wrapping to 1; stored and returned.
    static std::int32_t cycleVehicleCameraMode();
    static std::string getVehicleCameraModeName(std::int32_t mode);
    static std::string getVehicleCameraModeText();
    // A client-area size turned into the outer size of a framed window.
    static void adjustWindowSizeForStyle(std::int32_t& width, std::int32_t& height,
                                         const platform::FrameExtents& frame);

private:
    std::unique_ptr<DisplayBackend> m_backend;
    std::vector<platform::DisplayMode> m_vecDisplayModes;
    std::int32_t m_iCurrentResolution = -1;
    bool m_bFullscreenApplied = false;
};

extern DisplayOptions* g_vorlixDisplayOptions;
