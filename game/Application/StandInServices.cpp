/*
 * Holds pop-up requests in a mutex-guarded queue until update moves them, oldest first, to the
 * shown list.
 */
#include "game/Application/StandInServices.h"

void StandInPopUpManager::pushMessage(const std::string& title, const std::string& text, std::function<void()> onClose)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back({title, text, std::move(onClose)});
}

void StandInPopUpManager::update()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_queue.empty()) {
        m_shown.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
}

// Returns a copy made under the lock, so the caller can read it while other threads push.
std::vector<PopUpMessage> StandInPopUpManager::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_queue.begin(), m_queue.end()};
}

std::vector<PopUpMessage> StandInPopUpManager::shown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

