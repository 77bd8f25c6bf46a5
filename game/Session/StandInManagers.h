#pragma once
// The session's managers whose subsystems are not built yet. Each implements its manager's
// interface with the least that keeps the session's order and hand-offs: it notes its creation,
// the operations that matter for ordering and its release in the SessionJournal. Only the
// subsystem factory names these classes.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "game/Session/Managers/PlayerManager.h"
#include "game/Session/SessionJournal.h"

// Journals the manager's life under the name of the manager it implements.
class StandInManager {
public:
    explicit StandInManager(std::string name) : m_name(std::move(name)) { SessionJournal::note("create " + m_name); }
    virtual ~StandInManager() { SessionJournal::note("release " + m_name); }
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

protected:
    void note(const char* operation) const { SessionJournal::note(m_name + "::" + operation); }

private:
    std::string m_name;
};

#define VORLIX_STAND_IN(Name) StandIn##Name() : StandInManager(#Name) {}

#undef VORLIX_STAND_IN
