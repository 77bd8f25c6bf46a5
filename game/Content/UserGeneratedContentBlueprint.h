#pragma once
// A saved creation: "blueprint.json", an optional "icon.png" and the description. Its folder key
// is "$BLUEPRINT_" + the folder's name.
#include <optional>
#include <string>

#include "game/Content/UserGeneratedContentBase.h"

class UserGeneratedContentBlueprint : public UserGeneratedContentBase {
public:
    explicit UserGeneratedContentBlueprint(const std::string& folder);
    UserGeneratedContentBlueprint(const std::string& folder, const Uuid& localId);
    static const char* getTypeName() { return "Blueprint"; }

    bool hasRequiredFiles() override;
    // The icon copied into the workshop icon folder under the folder's name.
    void prepare() override;
    bool addDirectoryKey() override;
    // False, with a pop-up, without the creation file.
    bool load() override;

    const std::string& getBlueprintPath() const { return m_blueprintPath; }
    const std::string& getIconPath() const { return m_iconPath; }
    const std::string& getCachedIconPath() const { return m_cachedIconPath; }

private:
    std::string m_blueprintPath;
    std::string m_iconPath;
    std::string m_cachedIconPath;
    // What hasRequiredFiles found, for the load that follows it at once; a later load looks again.
    struct FoundFiles {
        bool blueprint = false, icon = false;
    };
    std::optional<FoundFiles> m_foundFiles;
};
