#include "game/Services/PopUpManager.h"

#include "VorlixCommon/Framework/Assert.h"

PopUpManager* g_vorlixPopUpManager = nullptr;

PopUpManager::PopUpManager()
{
    VORLIX_ASSERT(g_vorlixPopUpManager == nullptr);
    g_vorlixPopUpManager = this;
}

PopUpManager::~PopUpManager()
{
    if (g_vorlixPopUpManager == this) g_vorlixPopUpManager = nullptr;
}

void pushErrorPopUp(const std::string& errorKind, const std::string& text)
{
    if (g_vorlixPopUpManager != nullptr) g_vorlixPopUpManager->pushMessage(errorKind, text, [] {});
}
