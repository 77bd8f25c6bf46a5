#pragma once
// Application-wide services whose subsystems are not built yet. Each keeps the operations the
// shell calls and records what happened, so the shell's order and hand-offs can be checked.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "game/Application/GameInfo.h"
#include "game/Application/TaskBridge.h"

struct PopUpMessage {
    std::string title;  // an error-kind key for error reports
    std::string text;
    std::function<void()> onClose;
};

class StandInPopUpManager {
public:
    StandInPopUpManager();
    ~StandInPopUpManager();

    void initialize() { m_bInitialized = true; }
    // Queues a message pop-up; callable from any thread.
    void pushMessage(const std::string& title, const std::string& text, std::function<void()> onClose);
    // Takes over the queued requests and "shows" the next one.
    void update();

    std::vector<PopUpMessage> pending() const;
    std::vector<PopUpMessage> shown() const;

private:
    mutable std::mutex m_mutex;
    std::deque<PopUpMessage> m_queue;
    std::vector<PopUpMessage> m_shown;
    bool m_bInitialized = false;
};

// Null while no pop-up manager exists.
extern StandInPopUpManager* g_vorlixPopUpManager;

// Queues an error pop-up when a pop-up manager exists; the close action does nothing.
void pushErrorPopUp(const std::string& errorKind, const std::string& text);

class StandInAudioManager : public Task {
public:
    void initialize() {}
    void execute(float dt) override { ++m_uTaskRuns; }
    void update() { ++m_uUpdates; m_bStopSoundsOnNextUpdate = false; }

    bool hasCollisionAudio() const { return m_bCollisionAudio; }
    void createCollisionAudio() { m_bCollisionAudio = true; }
    void destroyCollisionAudio() { m_bCollisionAudio = false; }

    std::int32_t m_iCurrentStateId = 0;
    bool m_bStopSoundsOnNextUpdate = false;
    std::uint32_t m_uTaskRuns = 0;
    std::uint32_t m_uUpdates = 0;

private:
    bool m_bCollisionAudio = false;
};

class StandInContentManager {
public:
    void start() {}
    void cleanup() {}
    void dispatchContentAdded() {}
    void dispatchContentRemoved() {}
    // Non-zero on failure.
    int loadContent(const std::vector<ContentId>& content);
    void unloadContent(const std::vector<ContentId>& content);
    std::size_t loadedCount() const { return m_loaded.size(); }

    bool m_bFailLoads = false;

private:
    std::vector<ContentId> m_loaded;
};

class StandInWorkshopManager {
public:
    void start() {}
    void startSecondStep() {}
    void update() {}
    // 0 all available, 2 or 3 missing, other values while downloading (percent in progress).
    int checkRequiredItems(const std::vector<ContentId>& content, float& percent);
    void releaseSessionItems() { ++m_uReleases; }

    int m_iCheckResult = 0;
    float m_fPercent = 0.0f;
    std::uint32_t m_uReleases = 0;
};

// The loading and start screens: text, a progress bar and the time they have been shown.
class StandInLoadingScreen {
public:
    void initialize() {}
    void show(bool visible, bool firstLoad);
    void resize(std::int32_t width, std::int32_t height) {}
    bool isStartScreenVisible() const { return m_bStartScreenVisible; }

    std::string m_text;
    std::string m_shownText;
    std::uint32_t m_uProgressRange = 100;
    std::uint32_t m_uProgressPosition = 0;
    float m_fShownTime = 0.0f;
    bool m_bStartScreenVisible = false;
    bool m_bLoadingScreenVisible = false;
};

class StandInResourceManager {
public:
    explicit StandInResourceManager(int textureQuality) : m_iTextureQuality(textureQuality) {}
    void update() {}
    void cleanup() {}
    int m_iTextureQuality = 0;
};
