#pragma once
// The yes/no question whether to leave with work that would be lost: asked at most once at a
// time, however often a way out is tried while it shows.
#include <functional>
#include <memory>
#include <string>

class LeaveQuestion {
public:
    // What the question shows and what each answer writes to the log.
    struct Wording {
        const char* title;
        std::string text;
        const char* leavingLine;
        const char* stayingLine;
    };

    // The question shows; its answer has not come yet.
    bool isOpen() const { return *m_pAsked; }
    // Shows the question through g_vorlixPopUpManager (the caller checks there is one): Yes logs
    // the leaving line and runs `leave`, No logs the staying line; either answer closes it.
    void ask(Wording wording, std::function<void()> leave);

private:
    // The answers may come after the owner has ended: they hold the flag, not the owner.
    std::shared_ptr<bool> m_pAsked = std::make_shared<bool>(false);
};
