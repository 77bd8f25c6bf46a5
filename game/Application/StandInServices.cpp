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

int StandInContentManager::loadContent(const std::vector<ContentId>& content)
{
    if (m_bFailLoads) return 1;
    m_loaded = content;
    return 0;
}

void StandInContentManager::unloadContent(const std::vector<ContentId>& content)
{
    std::erase_if(m_loaded, [&](const ContentId& id) {
        for (const ContentId& other : content) {
            if (other == id) return true;
        }
        return false;
    });
}

int StandInWorkshopManager::checkRequiredItems(std::vector<ContentId>& content, float& progress)
{
    progress = m_fPercent;
    return content.empty() ? 0 : m_iCheckResult;
}
