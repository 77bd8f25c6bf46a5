#pragma once
// Message and error pop-ups. Requests may come from any thread; they are shown on the main
// thread's update.
#include <functional>
#include <string>

#include "VorlixCommon/Framework/WriteResult.h"

class PopUpManager {
public:
    // The newest manager is g_vorlixPopUpManager (a second one asserts).
    PopUpManager();
    // Clears g_vorlixPopUpManager while it names this manager.
    virtual ~PopUpManager();
    PopUpManager(const PopUpManager&) = delete;
    PopUpManager& operator=(const PopUpManager&) = delete;

    virtual void initialize() = 0;
    virtual void pushMessage(const std::string& title, const std::string& text, std::function<void()> onClose) = 0;
    // A question: "Yes" calls onYes, "No" calls onNo.
    virtual void pushYesNoMessage(const std::string& title, const std::string& text, std::function<void()> onYes,
                                  std::function<void()> onNo) = 0;
    // A progress box without buttons, polled every frame on the main thread with (range 1,
    // position 0, empty text) to fill in; it stays while the poll returns true.
    using ProgressPoll = std::function<bool(unsigned& range, unsigned& position, std::string& text)>;
    virtual void pushProgress(const std::string& title, const std::string& text, ProgressPoll poll) = 0;
    virtual void update() = 0;
    // A pop-up is on screen (it holds the pointer like an open window).
    virtual bool isShowing() const { return false; }
};

// Null while no pop-up manager exists.
extern PopUpManager* g_vorlixPopUpManager;

// A text shown in a pop-up as it is (a file's path, a store's title): each '#' doubled, so that
// none starts a colour ("#rrggbb") or a language tag ("#{KEY}").
std::string popUpPlainText(const std::string& text);

// Queues an error pop-up when a pop-up manager exists; the close action does nothing.
void pushErrorPopUp(const std::string& errorKind, const std::string& text);

// A per-user file the player chose (settings, key bindings, the character) that could not be
// saved: logged as "Could not save the <what> '<file>': <reason>" and shown in an error pop-up,
// the pop-up once until a write of that file lands again (each change writes it again, and a
// folder that keeps failing would bring one per click). `told` is the caller's memory of that.
// True when the write landed.
bool tellUserFileWrite(const char* what, const WriteResult& written, bool& told);
