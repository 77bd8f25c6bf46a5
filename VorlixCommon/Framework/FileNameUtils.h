#pragma once
// Engine-path file helpers of the content kinds and the world builder. Paths may begin with a path
// variable ("$GAME_DATA/..."); all text is UTF-8.
#include <string>
#include <system_error>
#include <vector>

// Removes the file, or the folder with everything below it. A path that does not exist is not an
// error; every failure comes back as the error code, nothing is thrown.
std::error_code removeFolderTree(const std::string& path);

// The names of the regular files directly in the folder whose name ends with the extension, sorted
// (directory order differs between file systems). An extension ending in '.' ("preview.") takes any
// name that starts with it. Links, folders and names with control characters are never listed; a
// folder that cannot be read lists nothing.
std::vector<std::string> listFileNamesWithExtension(const std::string& folder, const std::string& extension);

// The same files in path-variable form. Folders and names that merely contain the extension
// ("x.json.bak", a folder "data.json") are left out. A folder that cannot be read lists nothing.
std::vector<std::string> listFilesWithExtension(const std::string& folder, const std::string& extension);

// The text between the last '/' or '\' and the last '.' after it; "" when the path ends in a
// separator.
std::string getFileNameWithoutExtension(const std::string& path);

// A name that may become a file in a content folder: a valid file name on every platform we share
// files with (not empty, no control characters, none of < > : / \ | ", no leading space, no
// trailing space or period) and never "." or "..", which would name a folder itself.
bool isValidContentFileName(const std::string& name);
