/*
 * Brings the registry in line with a folder that was just written: a registered item gets its
 * description reread, an unknown folder is loaded.
 */
#include "game/Content/SavedContent.h"

#include <filesystem>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Content/UserGeneratedContentBase.h"
#include "game/Content/UserGeneratedContentManager.h"

namespace {

// Gives two spellings of a folder the same text, so "A/./B/" and "A/B" compare equal. Links are
// not resolved.
std::string normalFolder(const std::string& folder)
{
    std::string normal = std::filesystem::path(expandEnginePath(folder)).lexically_normal().generic_string();
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

}  // namespace

std::shared_ptr<UserGeneratedContentBase> registerSavedContent(UserGeneratedContentManager& registry, const std::string& folder)
{
    const std::string wanted = normalFolder(folder);
    for (const auto& content : registry.getContentOfKind(EContentKind::None)) {
        if (normalFolder(content->getFolder()) != wanted) continue;
        rereadSavedDescription(registry, *content);
        return content;
    }
    return registry.loadContentFolder(folder);
}

void rereadSavedDescription(UserGeneratedContentManager& registry, UserGeneratedContentBase& content)
{
    const std::string path = content.getFolder() + "/description.json";
    // The file is first read into a separate object. Only when that passes the checks and has the
    // same kind and id is the registered item itself touched, so a bad file leaves it as it was.
    const auto fresh = registry.createContent(path, content.getFolder());
    if (!fresh || !fresh->readDescription(path) || !fresh->checkDescription().empty()) return;
    if (fresh->getContentKind() != content.getContentKind() || !(fresh->getContentId() == content.getContentId())) return;
    content.readDescription(path);
}
