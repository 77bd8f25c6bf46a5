#pragma once
// Layout files that client scripts open windows from. A script names a plain file; the file is
// looked up in the game's GUI layouts and then in the calling mod's own folder, never elsewhere.
#include <string>
#include <vector>

// A file name without any folder part: not empty, no "/", "\\", "..", ":" or control characters.
bool isPlainLayoutName(const std::string& name);

// The path of the named layout in the first folder that has it; empty when the name is not plain
// or no folder has a regular file of that name.
std::string findScriptLayout(const std::string& name, const std::vector<std::string>& folders);
