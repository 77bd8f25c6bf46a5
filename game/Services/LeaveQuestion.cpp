/*
 * Shows a yes/no pop-up and marks it open through a shared flag; either answer clears the flag
 * first, so the leave action already finds the question closed.
 */
#include "game/Services/LeaveQuestion.h"

#include "VorlixCommon/Framework/Console.h"
#include "game/Services/PopUpManager.h"

void LeaveQuestion::ask(Wording wording, std::function<void()> leave)
{
    *m_pAsked = true;
    g_vorlixPopUpManager->pushYesNoMessage(
        wording.title, wording.text,
        [asked = m_pAsked, line = wording.leavingLine, leave = std::move(leave)] {
            *asked = false;
            logInfo(line);
            if (leave) leave();
        },
        [asked = m_pAsked, line = wording.stayingLine] {
            *asked = false;
            logInfo(line);
        });
}
