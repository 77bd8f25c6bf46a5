/*
 * Keeps the global pointer to the pop-up manager, set by the constructor, and the helpers that use
 * it. They test the pointer first: without a manager pushErrorPopUp does nothing, while
 * tellUserFileWrite still logs the failure.
 */
#include "game/Services/PopUpManager.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"

PopUpManager* g_vorlixPopUpManager = nullptr;

PopUpManager::PopUpManager()
{
    VORLIX_ASSERT(g_vorlixPopUpManager == nullptr);
    g_vorlixPopUpManager = this;
}

PopUpManager::~PopUpManager()
{
    // Compared first, so a manager that was replaced does not clear the pointer to its successor.
    if (g_vorlixPopUpManager == this) g_vorlixPopUpManager = nullptr;
}

void pushErrorPopUp(const std::string& errorKind, const std::string& text)
{
    if (g_vorlixPopUpManager != nullptr) g_vorlixPopUpManager->pushMessage(errorKind, text, [] {});
}

std::string popUpPlainText(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    for (char c : text) {
        plain += c;
        // "a#b" becomes "a##b".
        if (c == '#') plain += '#';
    }
    return plain;
}

bool tellUserFileWrite(const char* what, const WriteResult& written, bool& told)
{
    if (written) {
        // A success makes the next failure show again: with fail, fail, success, fail, the first
        // and the last bring a pop-up, and all three failures are logged.
        told = false;
        return true;
    }
    LOG_ERROR("Could not save the ", what, " '", printablePath(written.path()), "': ", written.reason());
    // A failure before the pop-ups exist (the first start's key bindings) is told by the next one.
    if (!told && g_vorlixPopUpManager != nullptr) {
        pushErrorPopUp("ERROR_MESSAGE", std::string("The ") + what + " could not be saved to '" +
                                            popUpPlainText(printablePath(written.path())) + "'.\n" + popUpPlainText(written.sentence()) +
                                            "\nWhat you chose stays for this session and is saved with a later change.");
        told = true;
    }
    return false;
}
