#pragma once
// Content an editor of the game has just written into the user's folders: the registry learns of
// it at once, so the screens that list content show it without a restart.
#include <memory>
#include <string>

class UserGeneratedContentBase;
class UserGeneratedContentManager;

// The registered item of the folder: the one already registered there (its description read
// again, see below), else the folder loaded and registered now; empty when the folder does not
// load (the registry says why in the log).
std::shared_ptr<UserGeneratedContentBase> registerSavedContent(UserGeneratedContentManager& registry,
                                                               const std::string& folder);

// Reads a registered item's description again after its file was rewritten (a save lists the
// tile's current dependencies). A description that no longer passes the registry's checks, or
// names another item, is not taken: the item keeps the one it was registered with.
void rereadSavedDescription(UserGeneratedContentManager& registry, UserGeneratedContentBase& content);
