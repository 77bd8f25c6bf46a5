#pragma once
// Removal of a local content item's folder. Only a folder that is, after every link in its path
// is resolved, a direct child of one of the current user's four content folders ("Blueprints",
// "Mods", "Tiles", "Worlds") is removed: never a content folder itself, never a folder reached
// through a link, never anything of another user's (".../User_12" is not ".../User_123").
#include <string>
#include <vector>

// The current user's content folders, from the directory globals.
std::vector<std::string> currentUserContentFolders();

// Empty when the folder may be removed; otherwise why not. `canonical` receives the resolved path.
std::string checkRemovableContentFolder(const std::string& folder, const std::vector<std::string>& roots,
                                        std::string& canonical);

// Removes the folder with everything in it when the check passes; every removal and every refusal
// is logged. True when the folder was removed.
bool removeContentFolder(const std::string& folder, const std::vector<std::string>& roots);
