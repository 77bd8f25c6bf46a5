/*
 * Runs the target state's loadStep once per synchronizedUpdate and turns each result into a
 * progress bar position, a state request or a fallback. setTarget has to come before enter, which
 * reads the first-load flag and the target's type. synchronizedUpdate keeps m_requestedState at
 * GameState_None until the target reports Done, then names the target and drops both shared
 * pointers. A failure moves on from the target to the previous state, and from there to the weakly
 * held fallback.
 */
#include "game/States/LoadState.h"

#include <cstdio>

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "game/Application/AppClock.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "game/Services/AudioManager.h"
#include "game/Services/PopUpManager.h"

namespace {
// The start screen stays at least this long on the first load, in seconds of frame time.
constexpr float kStartScreenSeconds = 3.0f;
}  // namespace

void LoadTimer::start(const std::string& name)
{
    // An empty name means that nothing is being timed. Starting over a running measurement logs
    // the old one first.
    if (!m_name.empty()) finish();
    m_name = name;
    m_iStart = appClockNanoseconds();
}

void LoadTimer::finish()
{
    if (m_name.empty()) return;
    m_iCurrent = appClockNanoseconds();
    // Nanoseconds to milliseconds: 2,500,000 * 1000 / 1e9 gives 2.5, logged as "Load State -
    // 2.500000".
    double milliseconds = static_cast<double>(m_iCurrent - m_iStart) * 1000.0 / 1e9;
    char text[512];
    std::snprintf(text, sizeof(text), "%s - %f", m_name.c_str(), milliseconds);
    logChannel(LogFlag::Profile, text);
    // Clearing the name stops the timer, so a second finish returns without logging.
    m_name.clear();
}

void LoadState::setTarget(bool firstLoad, std::shared_ptr<GameState> target, std::shared_ptr<GameState> previous)
{
    m_bFirstLoad = firstLoad;
    m_loadedState = std::move(target);
    m_previousState = std::move(previous);
}

void LoadState::initialize() { m_loadingScreen.initialize(); }

void LoadState::preRender(float dt)
{
    m_loadingScreen.m_shownText = m_loadingScreen.m_text;
    m_loadingScreen.refresh();
}

// White without a previous state, dark grey (30/255, about 0.118) with one. A failed load gives up
// m_previousState, so the colour turns white while that state is loaded again.
Vec3f LoadState::getClearColour()
{
    if (!m_previousState) return {1.0f, 1.0f, 1.0f};
    constexpr float grey = 30.0f / 255.0f;
    return {grey, grey, grey};
}

LoadStepResult LoadState::loadStep()
{
    // The negated string literal is always false, so this fires on every call; where execution
    // goes on, the caller gets an ordinary failed result.
    VORLIX_ASSERT(!"Loading the loadstate? :S");
    return LoadStepResult::failed("the loading screen was asked to load itself");
}

void LoadState::enter()
{
    m_loadingScreen.show(true, m_bFirstLoad);
    if (m_pAudioManager != nullptr) m_pAudioManager->stopSoundsOnNextUpdate();
    logInfo("Loading ", gameStateName(m_loadedState ? m_loadedState->getGameStateType() : 0), "...");
    m_loadTimer.start("Load State");
}

void LoadState::leave()
{
    m_loadingScreen.show(false, m_bFirstLoad);
    // The screen object is reused, so the next load has to count its time from zero.
    m_loadingScreen.m_fShownTime = 0.0f;
}

void LoadState::resize(std::int32_t width, std::int32_t height) { m_loadingScreen.resize(width, height); }

void LoadState::synchronizedUpdate(float dt)
{
    VORLIX_ASSERT(m_loadedState);
    if (!m_loadedState) {
        // Both the target and the state it came from failed: go to the menu rather than call a
        // load step on nothing.
        std::shared_ptr<GameState> fallback = m_fallbackState.lock();
        if (!fallback) {
            m_requestedState = GameState_None;
            return;
        }
        LOG_ERROR("No state to fall back to, loading ", gameStateName(fallback->getGameStateType()));
        m_loadedState = fallback;
    }

    LoadStepResult result;
    try {
        // C++ takes the first handler that matches, so the specific exceptions stand before the
        // general ones. The two that push their own pop-up pass true, which keeps the Failed case
        // from showing a second one.
        result = m_loadedState->loadStep();
    } catch (const ConnectionTimeoutException& e) {
        pushErrorPopUp(std::string(ErrorKind::ConnectionTimeout), std::string(e.what()));
        result = LoadStepResult::failed("the connection timed out", true);
    } catch (const InvalidShapeException& e) {
        pushErrorPopUp(std::string(ErrorKind::InvalidShapeId), std::string(e.what()));
        result = LoadStepResult::failed(std::string("invalid shape: ") + e.what(), true);
    } catch (const VorlixException& e) {
        result = LoadStepResult::failed(e.what());
    } catch (const std::exception& e) {
        // Anything else a load step lets escape (a library's own exception on bad data) fails
        // the load the same way instead of ending the program.
        result = LoadStepResult::failed(e.what());
    }

    // Progress is a fraction of the range: 0.5 of a range of 200 puts the bar at 100.
    m_loadingScreen.m_uProgressPosition =
        static_cast<std::uint32_t>(static_cast<float>(m_loadingScreen.m_uProgressRange) * result.progress);

    switch (result.status) {
    case LoadStepResult::Done:
        // Time counts on Done frames only, and loadStep is called again on each of them, so a
        // finished state must keep answering Done. With dt at 0.5 the sixth such frame reaches 3.0
        // and lets the switch through.
        m_loadingScreen.m_fShownTime += dt;
        if (m_loadingScreen.isStartScreenVisible() && m_loadingScreen.m_fShownTime < kStartScreenSeconds) {
            m_requestedState = GameState_None;
            return;
        }
        m_requestedState = m_loadedState->getGameStateType();
        m_loadedState.reset();
        m_previousState.reset();
        logInfo("Load finished");
        m_loadTimer.finish();
        break;
    case LoadStepResult::Failed: {
        m_requestedState = GameState_None;
        std::shared_ptr<GameState> failedState = std::move(m_loadedState);
        // leave releases whatever the failed state had loaded so far. The timer is not stopped
        // here, so the logged time also covers the load that follows.
        failedState->leave();
        m_loadedState = std::move(m_previousState);
        m_previousState.reset();
        if (!m_loadedState) {
            std::shared_ptr<GameState> fallback = m_fallbackState.lock();
            // A fallback that has just failed is not put straight back as the next target.
            if (fallback != failedState) m_loadedState = fallback;
        }
        // Every failure is named, in the log and to the player: by the step's own pop-up, or here.
        const std::string reason = result.reason.empty() ? std::string("no reason was given") : result.reason;
        LOG_ERROR("Load failed: ", reason);
        if (!result.shown) pushErrorPopUp(std::string(ErrorKind::ErrorMessage), reason);
        break;
    }
    default:
        m_requestedState = GameState_None;
        break;
    }
}
