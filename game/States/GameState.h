#pragma once
// The game-state interface, the state ids and the result of a resumable load step.
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "VorlixCommon/Framework/MathTypes.h"
#include "game/Input/InputTarget.h"
#include "game/Services/LeaveQuestion.h"

class Task;
struct GameStartupParams;
namespace rend {
struct FrameTarget;
}

// The value is also the state's slot in the application's state table.
enum EGameState : std::int32_t {
    GameState_None = 0,
    GameState_LoadState = 1,
    GameState_PlayState = 2,
    GameState_MenuState = 3,
    GameState_TileEditorState = 4,
    GameState_MapEditorState = 5,
};

// Names used in the load state's "Loading <name>..." line; "NULL" for the empty slot.
const char* gameStateName(std::int32_t state);

struct LoadStepResult {
    enum Status : std::uint32_t { Failed = 0, InProgress = 1, Done = 2 };
    std::uint32_t status = InProgress;
    float progress = 0.0f;
    // A failed step's reason: the load state writes it to the log and shows it to the player.
    std::string reason;
    // The step has shown the player a pop-up of its own that names the reason.
    bool shown = false;

    // Every failure names its reason; `shown` when the step's own pop-up already told the player.
    static LoadStepResult failed(std::string reason, bool shown = false) { return {Failed, 0.0f, std::move(reason), shown}; }
    static LoadStepResult inProgress(float p) { return {InProgress, p, {}, false}; }
    static LoadStepResult done() { return {Done, 1.0f, {}, false}; }
};

// Column-major 4x4 matrix as the renderer takes it.
struct Mat4f {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    friend bool operator==(const Mat4f&, const Mat4f&) = default;
};

// Camera parameters handed to the renderer with the state's matrices.
struct ViewParams {
    float fieldOfView = 0.0f;
    float nearPlane = 0.1f;
    float farPlane = 1000.0f;
    // Where the frame goes instead of the screen (of the screen's size); not owned.
    rend::FrameTarget* renderTarget = nullptr;
};

class GameState : public InputTarget {
public:
    explicit GameState(GameStartupParams* pGameStartupParams) : m_pGameStartupParams(pGameStartupParams) {}
    ~GameState() override = default;

    virtual void initialize() {}
    virtual void preRender(float dt) = 0;
    virtual void synchronizedUpdate(float dt) {}
    virtual void synchronize(float dt) {}
    virtual Mat4f getViewMatrix() { return {}; }
    virtual Mat4f getProjectionMatrix() { return {}; }
    virtual Vec3f getClearColour() { return {0.25f, 0.25f, 0.75f}; }
    virtual LoadStepResult loadStep() = 0;
    virtual void enter() {}
    virtual void leave() {}
    virtual void resize(std::int32_t width, std::int32_t height) {}
    virtual void collectTasks(std::list<Task*>& tasks) {}
    virtual Task* getTask() { return nullptr; }
    virtual bool isQuitRequested() { return m_bQuitRequested; }
    // What the state holds that no file has yet, worded as the question that leaving it asks;
    // empty while nothing would be lost.
    virtual std::string unsavedWork() const { return {}; }
    // The one guard every way out of the state goes through (the window's close, Alt+F4, Menu,
    // Exit, a load that replaces the work): true when `leave` may run now; false when the user
    // is asked (once, however often this is called while the question shows) and `leave` runs
    // on Yes. Without pop-ups nobody can be asked: the loss is logged and the way out taken.
    virtual bool mayLeave(std::function<void()> leave);
    // Runs `leave` now, or once the user agrees to lose the unsaved work.
    void leaveOrAsk(std::function<void()> leave);
    // The window's close (or Alt+F4): true when the state holds it back to ask first (the answer
    // ends the program through the quit request); false ends the program at once.
    bool onCloseRequested();
    // The program ends without a question (a signal): logs the work that is lost with it.
    virtual void onQuitWithoutAsking();
    virtual EGameState getGameStateType() const = 0;
    virtual EGameState getRequestedState() const = 0;

    const ViewParams& viewParams() const { return m_viewParams; }
    GameStartupParams* startupParams() const { return m_pGameStartupParams; }
    void requestQuit() { m_bQuitRequested = true; }

protected:
    GameStartupParams* m_pGameStartupParams;
    bool m_bQuitRequested = false;
    ViewParams m_viewParams;

private:
    LeaveQuestion m_leaveQuestion;
};

// The state the main loop currently runs; refreshed once per frame (null while the slot is empty).
extern GameState* g_pCurrentGameState;
