#pragma once
// Shared by the play-session tests: resumable start-up steps run to the end, a hosted game's
// info, and one frame's chores run as the main loop runs them.
#include <memory>
#include <chrono>
#include <cstdlib>
#include <future>
#include <list>
#include <vector>

#include <gtest/gtest.h>

#include "VorlixCommon/Framework/TaskManager.h"
#include "game/Network/AreaRequests.h"
#include "game/Network/SessionRequests.h"
#include "game/Network/StartAreaLoader.h"
#include "game/SaveGame/SessionSave.h"
#include "game/Session/GameInstance.h"
#include "ObjectModel/NetObjTestSupport.h"
#include "game/Session/Managers/PlayerManager.h"

namespace sessiontest {

using Step = void (GameInstance::*)(LoadStepResult&);

// Small contact pools: the game's own take a noticeable moment per world.
constexpr std::int32_t kTestContactPool = 64;

// Calls a start-up step until it reports done, keeping every in-progress value.
inline std::vector<float> runUntilDone(GameInstance& session, Step step, int limit = 20)
{
    std::vector<float> values;
    for (int i = 0; i < limit; ++i) {
        LoadStepResult result;
        (session.*step)(result);
        if (result.status == LoadStepResult::Done) {
            EXPECT_FLOAT_EQ(result.progress, 1.0f);
            return values;
        }
        EXPECT_EQ(result.status, LoadStepResult::InProgress);
        values.push_back(result.progress);
    }
    ADD_FAILURE() << "step never finished";
    return values;
}

inline GameInfo hostedGame()
{
    GameInfo info;
    info.m_eGameMode = EGameMode::Creative;
    return info;
}

// Brings a hosted session through every start-up step, as the play state orders them; the local
// user's record arrives before the last one.
inline void startHostedSession(GameInstance& session)
{
    runUntilDone(session, &GameInstance::initLuaManager);
    runUntilDone(session, &GameInstance::initCoreManagers);
    runUntilDone(session, &GameInstance::initEffects);
    runUntilDone(session, &GameInstance::initPlayerManager);
    runUntilDone(session, &GameInstance::loadShapeSets);
    runUntilDone(session, &GameInstance::initProjectiles);
    runUntilDone(session, &GameInstance::initGui);
    runUntilDone(session, &GameInstance::initClientWorld);
    {
        // The host's server enters the local user's player at its join.
        testsupport::ServerScope server;
        session.playerManager()->addPlayer(g_localUserId);
    }
    if (SessionSave* save = session.sessionSave()) {
        // The host's server brings the saved world in once the host has joined.
        StartAreaLoader startArea;
        AreaRequests areas;
        const bool areaLoading = static_cast<std::uint32_t>(session.gameInfo().m_eGameMode) == kInventoryGameMode;
        LoadStepResult step;
        for (int i = 0; i < 100 && step.status == LoadStepResult::InProgress; ++i)
            step = startArea.loadStartArea(*save, session.gameObjectManager(), areaLoading, areas);
        EXPECT_EQ(step.status, LoadStepResult::Done);
    }
    runUntilDone(session, &GameInstance::initLocalPlayer);
}

// Runs one frame's chores as the main loop does and fails (instead of hanging) when a party never
// gets past a barrier.
inline void runFrameChores(TaskManager& tasks, GameInstance& session, float dt)
{
    std::list<Task*> worldTasks;
    session.collectWorldTasks(worldTasks);
    for (Task* task : worldTasks) tasks.queueTask(task);
    tasks.setDeltaTime(dt);
    auto frame = std::async(std::launch::async, [&] {
        tasks.schedule();
        session.preRender(dt);
        tasks.scheduleTask(&session);
        tasks.wait();
    });
    if (frame.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "a party never passed the tick barriers";
        std::quick_exit(1);
    }
    frame.get();
}

// Steps the session through whole frames at the tick length, as the main loop does.
inline void runSessionFrames(TaskManager& tasks, GameInstance& session, int frames)
{
    for (int i = 0; i < frames; ++i) {
        session.advanceTicks(GameInstance::kTickLength);
        session.synchronizedUpdate(GameInstance::kTickLength);
        runFrameChores(tasks, session, GameInstance::kTickLength);
        session.synchronize(GameInstance::kTickLength);
    }
}

// The end of a session, as the play state ends it.
inline void endSession(std::unique_ptr<GameInstance>& session)
{
    session->cleanupGameObjects();
    session->cleanup();
    session.reset();
}

}  // namespace sessiontest
