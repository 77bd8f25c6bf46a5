#pragma once
// Content an editor of the game has just written into the user's folders: the registry learns of
// it at once, so the screens that list content show it without a restart.
#include <memory>
#include <string>

class UserGeneratedContentBase;
class UserGeneratedContentManager;

// The registered item of the folder: the one already registered there, else the folder loaded and
// registered now; empty when the folder does not load (the registry says why in the log).
std::shared_ptr<UserGeneratedContentBase> registerSavedContent(UserGeneratedContentManager& registry,
                                                               const std::string& folder);
