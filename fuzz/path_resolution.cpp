// Paths named by content: a path that starts with a path variable must open something inside
// that variable's folder, whatever bytes follow the variable.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "support/FuzzSupport.h"

namespace {

// Expands each input twice, once behind the variable and once as it stands, and aborts when a
// checked result holds a control character or normalises to a place outside the variable's folder.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

void checkContained(const std::string& expanded, const std::string& folder)
{
    // An empty expansion passes, since it names nothing that could be opened.
    if (expanded.empty()) return;
    for (char c : expanded)
        if (isControl(c)) std::abort();
    const std::string normal = std::filesystem::path(expanded).lexically_normal().generic_string();
    if (normal.compare(0, folder.size(), folder) != 0) std::abort();
    // The shared prefix alone would let a sibling folder through: with folder /a/data, the path
    // /a/database/x matches all seven characters but has 'b' where the '/' must be.
    if (normal.size() > folder.size() && normal[folder.size()] != '/') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpFolders();
    DirectoryManager& directories = *g_vorlixDirectoryManager;
    const std::string text = fuzzsupport::asText(data, size);
    const std::string folder = directories.getPathVariable("$GAME_DATA");

    checkContained(directories.expandPath("$GAME_DATA/" + text), folder);
    const std::string asGiven = directories.expandPath(text);
    // Text of its own is held to the folder when it begins with the variable and a slash.
    if (text.rfind("$GAME_DATA/", 0) == 0) checkContained(asGiven, folder);
    (void)directories.getAbsolutePath(text);
    (void)directories.collapsePath(text);
    bool found = false;
    (void)directories.findVariableForPath(text, found);
    (void)replacePathVariable(text, "$MOD_DATA", "$GAME_DATA");
    (void)pathExists("$GAME_DATA/" + text);
    return 0;
}
