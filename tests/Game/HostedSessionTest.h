#pragma once
// A fixture for tests that drive one hosted play session on the game's own data: the services the
// session is given, its start as the play state starts it, its frames and its end.
#include <memory>

#include <gtest/gtest.h>

#include "Game/SessionTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "game/Application/StandInServices.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Services/GameAudioManager.h"
#include "platform/audio/AudioDevice.h"
#include "support/FakeContentServices.h"
#include "support/TestSupport.h"

namespace sessiontest {

class HostedSessionTest : public ::testing::Test {
protected:
    // Starts the session of the game as the local user 42 and brings it through every start-up
    // step; a session without an object registry fails the test (wrap the call in
    // ASSERT_NO_FATAL_FAILURE).
    void startSession(const GameInfo& info, bool newWorld)
    {
        g_localUserId = 42;
        m_directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
        m_directories.addPathVariable("$SURVIVAL_DATA", VORLIX_DATA_DIR "/Survival");
        m_session = std::make_unique<GameInstance>(true, newWorld, info,
                                                   SessionServices{&m_audio, &m_content, &m_workshop, kTestContactPool});
        startHostedSession(*m_session);
        m_registry = m_session->gameObjectManager();
        ASSERT_NE(m_registry, nullptr);
    }
    // The end of the session, as the play state ends it.
    void endSession() { sessiontest::endSession(m_session); }
    // Frames of one tick each, through the session's phases and its chores.
    void runFrames(int frames) { runSessionFrames(m_tasks, *m_session, frames); }

    testsupport::RecordingConsole m_console{testsupport::AssertMode::Record};
    DirectoryManager m_directories;
    // The host's listen server replicates objects: its manager makes this process the server.
    NetObjManager m_server;
    GameAudioManager m_audio{std::make_unique<platform::audio::SilentAudioDevice>()};
    testsupport::FakeContentManager m_content;
    testsupport::FakeWorkshopManager m_workshop;
    TaskManager m_tasks;
    // After the services: it goes before them.
    std::unique_ptr<GameInstance> m_session;
    GameObjectManager* m_registry = nullptr;
};

}  // namespace sessiontest
