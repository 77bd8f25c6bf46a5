/*
 * Turns the stored "Width", "Height" and "DisplayMode" into a real window. initialize takes over a
 * backend, reduces its mode list to one record per size and fills in a default size when the
 * settings hold none. apply then reads the settings, looks the size up in that list and drives the
 * backend in a fixed order: style, display mode, place, show. The setters write only to the
 * settings, so a change reaches the screen at the next apply. suspendFullscreen and
 * resumeFullscreen rely on the state that apply leaves behind.
 */
#include "game/Settings/DisplayOptions.h"

#include "game/Settings/GameSettings.h"
#include "game/Settings/PlatformDisplayBackend.h"

#include "VorlixCommon/Framework/Assert.h"

#include <algorithm>

DisplayOptions* g_vorlixDisplayOptions = nullptr;

namespace {

// Need not be in the mode list: a size that is not found gives a framed window, and only full
// screen indexes the list.
constexpr std::int32_t kFallbackWidth = 1280;
constexpr std::int32_t kFallbackHeight = 720;
constexpr std::int32_t kMinimumWidth = 1024;
constexpr std::int32_t kMinimumHeight = 720;
constexpr int kRequiredBitsPerPixel = 32;

// getInt leaves value untouched when the key is absent, so the fallback survives both a missing
// key and a missing settings object.
std::int32_t settingOr(const char* key, std::int32_t fallback)
{
    std::int32_t value = fallback;
    if (g_vorlixGameSettings) g_vorlixGameSettings->getInt(key, value);
    return value;
}

void storeSetting(const char* key, std::int32_t value)
{
    if (g_vorlixGameSettings) g_vorlixGameSettings->setInt(key, value);
}

}  // namespace

DisplayOptions::DisplayOptions()
{
    VORLIX_ASSERT(g_vorlixDisplayOptions == nullptr);
    g_vorlixDisplayOptions = this;
}

DisplayOptions::~DisplayOptions()
{
    // Only the registered object clears the pointer, so destroying another one cannot unregister
    // it.
    if (g_vorlixDisplayOptions == this) g_vorlixDisplayOptions = nullptr;
}

void DisplayOptions::initialize(platform::Window& window)
{
    initialize(std::make_unique<PlatformDisplayBackend>(window));
}

void DisplayOptions::initialize(std::unique_ptr<DisplayBackend> backend)
{
    // The backend must not be null here, as its modes are listed at once. Ownership moves to this
    // object and an earlier backend is destroyed.
    m_backend = std::move(backend);
    m_vecDisplayModes.clear();
    for (const platform::DisplayMode& mode : m_backend->listModes()) {
        if (mode.bitsPerPixel != kRequiredBitsPerPixel || mode.width < kMinimumWidth || mode.height < kMinimumHeight)
            continue;
        // Every listed mode can be set here; there is no separate test of a mode.
        const auto sameSize = std::find_if(m_vecDisplayModes.begin(), m_vecDisplayModes.end(),
                                           [&](const platform::DisplayMode& kept) {
                                               return kept.width == mode.width && kept.height == mode.height;
                                           });
        // The first record of a size is kept until a faster one replaces it in place: 1920 x 1080
        // at 60, 144 and then 120 Hz leaves the 144 Hz record. At equal rates the earlier record
        // stays.
        if (sameSize == m_vecDisplayModes.end())
            m_vecDisplayModes.push_back(mode);
        else if (mode.refreshRate > sameSize->refreshRate)
            *sameSize = mode;
    }
    // Indexes handed out by findResolution are positions in this order, so sorting must be
    // finished before any lookup. For example 1280 x 720 comes before 1280 x 1024, and both before
    // 1920 x 1080.
    std::stable_sort(m_vecDisplayModes.begin(), m_vecDisplayModes.end(),
                     [](const platform::DisplayMode& a, const platform::DisplayMode& b) {
                         if (a.width != b.width) return static_cast<unsigned>(a.width) < static_cast<unsigned>(b.width);
                         return static_cast<unsigned>(a.height) < static_cast<unsigned>(b.height);
                     });

    // Only the presence of both keys matters, so the two reads share one variable. GameSettings
    // gives these keys no defaults, which is how a first run is recognised; the settings must
    // therefore be loaded before this point.
    std::int32_t stored = 0;
    const bool hasSize = g_vorlixGameSettings && g_vorlixGameSettings->getInt("Width", stored) &&
                         g_vorlixGameSettings->getInt("Height", stored);
    if (!hasSize) chooseDefaultResolution();
}

void DisplayOptions::chooseDefaultResolution()
{
    std::int32_t width = 0, height = 0;
    std::int32_t mode = static_cast<std::int32_t>(EDisplayMode::BorderlessWindow);
    if (m_backend) {
        const platform::DisplaySize screen = m_backend->getScreenSize();
        width = screen.width;
        height = screen.height;
    }
    // Without a backend the size is still 0 x 0, which the minimum size keeps out of the list, so
    // that case also ends in the framed fallback.
    if (findResolution(width, height) < 0) {
        width = kFallbackWidth;
        height = kFallbackHeight;
        mode = static_cast<std::int32_t>(EDisplayMode::Windowed);
    }
    storeSetting("Width", width);
    storeSetting("Height", height);
    storeSetting("DisplayMode", mode);
}

void DisplayOptions::apply()
{
    std::int32_t width = settingOr("Width", kFallbackWidth);
    std::int32_t height = settingOr("Height", kFallbackHeight);
    std::int32_t mode = settingOr("DisplayMode", static_cast<std::int32_t>(EDisplayMode::Windowed));
    // Updated even when there is no backend, so getCurrentResolution reflects the stored size
    // after every apply.
    m_iCurrentResolution = findResolution(width, height);
    if (m_iCurrentResolution < 0) {
        width = kFallbackWidth;
        height = kFallbackHeight;
        // Forcing the framed mode also keeps the index -1 away from the full-screen branch, which
        // uses it on the list without another check.
        mode = static_cast<std::int32_t>(EDisplayMode::Windowed);
    }
    if (!m_backend) return;

    m_backend->bringToForeground();
    std::int32_t x = 0, y = 0;
    if (mode == static_cast<std::int32_t>(EDisplayMode::Fullscreen)) {
        m_backend->setStyle(DisplayBackend::WindowStyle::Popup);
        // The flag takes the backend's answer: after a refused mode it is false, and
        // suspendFullscreen then does nothing. The popup is still placed at 0, 0 with the stored
        // size.
        m_bFullscreenApplied = m_backend->setFullscreenMode(m_vecDisplayModes[m_iCurrentResolution]);
    } else if (mode == static_cast<std::int32_t>(EDisplayMode::BorderlessWindow)) {
        m_backend->setStyle(DisplayBackend::WindowStyle::Popup);
        m_backend->restoreDesktopMode();
        m_bFullscreenApplied = false;
        centreWindowOnScreen(width, height, x, y);
    } else {
        // The style has to be set before the extents are read: PlatformDisplayBackend reports an
        // empty frame unless its current style is Framed, and the outer size would then equal the
        // client size.
        m_backend->setStyle(DisplayBackend::WindowStyle::Framed);
        m_backend->restoreDesktopMode();
        m_bFullscreenApplied = false;
        // With a frame of 8 left, 8 right, 31 top and 8 bottom, 1280 x 720 becomes 1296 x 759.
        // Centring needs this outer size, and PlatformDisplayBackend::placeWindow takes the frame
        // off again to get the client area.
        adjustWindowSizeForStyle(width, height, m_backend->getFramedExtents());
        centreWindowOnScreen(width, height, x, y);
    }
    m_backend->placeWindow(x, y, width, height);
    m_backend->show();
}

std::int32_t DisplayOptions::getResolutionCount() const
{
    return static_cast<std::int32_t>(m_vecDisplayModes.size());
}

std::string DisplayOptions::getResolutionText(std::int32_t index) const
{
    if (index < 0 || index >= getResolutionCount()) {
        assertFailed("idx >= 0 && idx < getResolutionCount()", __FILE__, __LINE__);
        return {};
    }
    const platform::DisplayMode& mode = m_vecDisplayModes[index];
    return std::to_string(mode.width) + "x" + std::to_string(mode.height);
}

std::string DisplayOptions::getCurrentResolutionText() const
{
    // Before the first apply, or after one whose size was not listed, the index is -1, so this
    // reports through the assert hook and gives "".
    return getResolutionText(m_iCurrentResolution);
}

void DisplayOptions::setResolution(std::int32_t index)
{
    if (index < 0 || index >= getResolutionCount()) return;
    // The size is stored rather than the index, so the choice keeps its meaning when another
    // display yields a different list.
    storeSetting("Width", m_vecDisplayModes[index].width);
    storeSetting("Height", m_vecDisplayModes[index].height);
}

std::int32_t DisplayOptions::findResolution(std::int32_t width, std::int32_t height) const
{
    // initialize keeps one record per size, so the first match is the only one.
    for (std::size_t i = 0; i < m_vecDisplayModes.size(); ++i) {
        if (m_vecDisplayModes[i].width == width && m_vecDisplayModes[i].height == height)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void DisplayOptions::suspendFullscreen()
{
    // Clearing the flag below makes a repeated call do nothing, and a window that is not in full
    // screen is left alone.
    if (!m_bFullscreenApplied || !m_backend) return;
    m_backend->restoreDesktopMode();
    m_backend->minimise();
    m_bFullscreenApplied = false;
}

void DisplayOptions::resumeFullscreen()
{
    // Cannot test m_bFullscreenApplied, because suspendFullscreen has cleared it; the index left
    // by apply decides instead. The window is restored from its minimised state before the mode is
    // set.
    if (m_iCurrentResolution < 0 || !m_backend) return;
    m_backend->restore();
    m_bFullscreenApplied = m_backend->setFullscreenMode(m_vecDisplayModes[m_iCurrentResolution]);
}

void DisplayOptions::centreWindowOnScreen(std::int32_t width, std::int32_t height, std::int32_t& x,
                                          std::int32_t& y) const
{
    const platform::DisplaySize screen = m_backend ? m_backend->getScreenSize() : platform::DisplaySize{};
    // Signed halves truncated toward zero, raised to 0 so a window larger than the screen keeps
    // its title bar reachable.
    x = std::max<std::int32_t>(0, (screen.width - width) / 2);
    // On a screen 1080 high, a window 759 high gets (1080 - 759) / 2 = 160, while one 1200 high
    // gives -60, which is raised to 0.
    y = std::max<std::int32_t>(0, (screen.height - height) / 2);
}

std::int32_t DisplayOptions::getDisplayMode()
{
    return settingOr("DisplayMode", static_cast<std::int32_t>(EDisplayMode::BorderlessWindow));
}

void DisplayOptions::setDisplayMode(std::int32_t mode)
{
    storeSetting("DisplayMode", mode);
}

std::string DisplayOptions::getDisplayModeName(std::int32_t mode)
{
    // The enum has a fixed underlying type, so casting any stored number is well defined; one
    // outside 1 to 3 matches no case and reaches the final return.
    switch (static_cast<EDisplayMode>(mode)) {
    case EDisplayMode::Fullscreen: return "#{MENU_OPTIONS_DISPLAY_DISPLAY_MODE_FULLSCREEN}";
    case EDisplayMode::Windowed: return "#{MENU_OPTIONS_DISPLAY_DISPLAY_MODE_WINDOWED}";
    case EDisplayMode::BorderlessWindow: return "#{MENU_OPTIONS_DISPLAY_DISPLAY_MODE_BORDERLESS_WINDOW}";
    }
    return "Select mode";
}

std::string DisplayOptions::getDisplayModeText()
{
    return getDisplayModeName(getDisplayMode());
}

std::int32_t DisplayOptions::getVehicleCameraMode()
{
    return settingOr("VehicleCameraMode", static_cast<std::int32_t>(EVehicleCameraMode::Follow));
}

void DisplayOptions::setVehicleCameraMode(std::int32_t mode)
{
    storeSetting("VehicleCameraMode", mode);
}

std::int32_t DisplayOptions::cycleVehicleCameraMode()
{
    std::int32_t mode = settingOr("VehicleCameraMode", 0) + 1;
    // A stored 3 becomes 4 and wraps to 1, so the listed modes cycle as 1, 2, 3, 1.
    if (mode == 4) mode = 1;
    storeSetting("VehicleCameraMode", mode);
    return mode;
}

std::string DisplayOptions::getVehicleCameraModeName(std::int32_t mode)
{
    switch (static_cast<EVehicleCameraMode>(mode)) {
    case EVehicleCameraMode::Free: return "#{MENU_OPTIONS_DISPLAY_VEHICLE_CAMERA_MODE_FREE}";
    case EVehicleCameraMode::Follow: return "#{MENU_OPTIONS_DISPLAY_VEHICLE_CAMERA_MODE_FOLLOW}";
    case EVehicleCameraMode::StrictFollow: return "#{MENU_OPTIONS_DISPLAY_VEHICLE_CAMERA_MODE_STRICT_FOLLOW}";
    }
    return "Select mode";
}

std::string DisplayOptions::getVehicleCameraModeText()
{
    return getVehicleCameraModeName(getVehicleCameraMode());
}

void DisplayOptions::adjustWindowSizeForStyle(std::int32_t& width, std::int32_t& height,
                                              const platform::FrameExtents& frame)
{
    width += frame.left + frame.right;
    height += frame.top + frame.bottom;
}
