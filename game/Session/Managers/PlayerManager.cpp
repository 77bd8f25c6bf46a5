#include "game/Session/Managers/PlayerManager.h"

PlayerManager* g_vorlixPlayerManager = nullptr;

PlayerManager::PlayerManager() { g_vorlixPlayerManager = this; }

PlayerManager::~PlayerManager()
{
    if (g_vorlixPlayerManager == this) g_vorlixPlayerManager = nullptr;
}
