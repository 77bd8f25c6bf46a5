#include "game/States/GameState.h"

#include <MyGUI_LanguageManager.h>

#include <algorithm>

#include "VorlixCommon/Framework/Console.h"
#include "game/Services/PopUpManager.h"

GameState* g_pCurrentGameState = nullptr;

const char* gameStateName(std::int32_t state)
{
    static constexpr const char* kNames[] = {"NULL", "Load", "Game", "Menu", "TileBuilder", "WorldBuilder"};
    if (state < 0 || state > 5) return "NULL";
    return kNames[state];
}

bool GameState::mayLeave(std::function<void()> leave)
{
    if (m_leaveQuestion.isOpen()) {
        logInfo("The ", gameStateName(getGameStateType()), " already asks about its unsaved work: nothing more is asked");
        return false;
    }
    const std::string question = unsavedWork();
    if (question.empty()) return true;
    if (g_vorlixPopUpManager == nullptr) {
        LOG_WARNING("Leaving the ", gameStateName(getGameStateType()), " with unsaved work that is lost: ", question);
        return true;
    }
    logInfo("The ", gameStateName(getGameStateType()), " has unsaved changes: asking before they are lost");
    m_leaveQuestion.ask({"#{ERRMSG_TITLE_WARNING}", question, "Leaving without saving: the user chose to",
                         "Staying: the user chose to keep the unsaved work"},
                        std::move(leave));
    return false;
}

void GameState::leaveOrAsk(std::function<void()> leave)
{
    // The copy runs now; the guard keeps the original for a Yes.
    std::function<void()> now = leave;
    if (mayLeave(std::move(leave)) && now) now();
}

bool GameState::onCloseRequested()
{
    // The answer may come once another state runs: the program ends through the one current
    // then, never through a flag left on this one for the next time it is entered.
    return !mayLeave([] {
        if (GameState* current = g_pCurrentGameState) current->requestQuit();
    });
}

void GameState::onQuitWithoutAsking()
{
    // The log is read in words, not in the language files' tags.
    std::string question = unsavedWork();
    if (MyGUI::LanguageManager::getInstancePtr() != nullptr)
        question = MyGUI::LanguageManager::getInstance().replaceTags(question).asUTF8();
    std::replace(question.begin(), question.end(), '\n', ' ');
    if (!question.empty())
        LOG_WARNING("The program ends without asking: the ", gameStateName(getGameStateType()),
                    "'s unsaved work is lost (", question, ")");
}
