#pragma once
// Content and workshop services for session tests: loads succeed (or fail when asked), the check
// of required items answers what the test set, and releases are counted.
#include <cstdint>
#include <vector>

#include "game/Services/ContentManager.h"
#include "game/Services/WorkshopManager.h"

namespace testsupport {

class FakeContentManager : public ContentManager {
public:
    void start() override {}
    void cleanup() override {}
    void dispatchContentAdded() override {}
    void dispatchContentRemoved() override {}
    int loadContent(const std::vector<ContentId>& content) override
    {
        if (m_bFailLoads) return m_iFailAnswer;
        m_loaded = content;
        return 0;
    }
    void unloadContent(const std::vector<ContentId>& content) override
    {
        std::erase_if(m_loaded, [&](const ContentId& id) {
            for (const ContentId& other : content) {
                if (other == id) return true;
            }
            return false;
        });
    }
    std::size_t loadedCount() const override { return m_loaded.size(); }

    bool m_bFailLoads = false;
    // What a failed load answers: 1 an item uuid conflict, 2 content missing, 3 content refused.
    int m_iFailAnswer = 1;

private:
    std::vector<ContentId> m_loaded;
};

class FakeWorkshopManager : public WorkshopManager {
public:
    void start() override {}
    void startSecondStep() override {}
    void update() override {}
    int checkRequiredItems(std::vector<ContentId>& content, float& progress) override
    {
        progress = m_fPercent;
        return content.empty() ? 0 : m_iCheckResult;
    }
    void releaseSessionItems() override { ++m_uReleases; }

    int m_iCheckResult = 0;
    float m_fPercent = 0.0f;
    std::uint32_t m_uReleases = 0;
};

}  // namespace testsupport
