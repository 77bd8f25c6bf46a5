#pragma once
// Application-wide services whose subsystems are not built yet. Each implements its interface
// with the least the shell needs and records what happened, so the shell's order and hand-offs
// can be checked. Only the subsystem factory names these classes.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "game/Services/PopUpManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"

struct PopUpMessage {
    std::string title;  // an error-kind key for error reports
    std::string text;
    std::function<void()> onClose;
};

class StandInPopUpManager : public PopUpManager {
public:
    void initialize() override { m_bInitialized = true; }
    void pushMessage(const std::string& title, const std::string& text, std::function<void()> onClose) override;
    void pushYesNoMessage(const std::string& title, const std::string& text, std::function<void()> onYes,
                          std::function<void()> onNo) override
    {
        pushMessage(title, text, std::move(onYes));
        (void)onNo;
    }
    void pushProgress(const std::string& title, const std::string& text, ProgressPoll) override
    {
        pushMessage(title, text, {});
    }
    // Takes over the queued requests and "shows" them.
    void update() override;

    std::vector<PopUpMessage> pending() const;
    std::vector<PopUpMessage> shown() const;

private:
    mutable std::mutex m_mutex;
    std::deque<PopUpMessage> m_queue;
    std::vector<PopUpMessage> m_shown;
    bool m_bInitialized = false;
};

