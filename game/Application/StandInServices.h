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
    std::function<void()> onClose;  // a question's "Yes"
    std::function<void()> onNo;
};

class StandInPopUpManager : public PopUpManager {
public:
    void initialize() override { m_bInitialized = true; }
    void pushMessage(const std::string& title, const std::string& text, std::function<void()> onClose) override;
    void pushYesNoMessage(const std::string& title, const std::string& text, std::function<void()> onYes,
                          std::function<void()> onNo) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({title, text, std::move(onYes), std::move(onNo)});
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

