#pragma once
// A world made with the world builder: the description and one world file. Its folder key is
// "$WORLD_" + its local id.
#include <string>

#include "game/Content/UserGeneratedContentBase.h"

class UserGeneratedContentWorld : public UserGeneratedContentBase {
public:
    explicit UserGeneratedContentWorld(const std::string& folder);
    UserGeneratedContentWorld(const std::string& folder, const Uuid& localId);
    static const char* getTypeName() { return "World"; }

    bool hasRequiredFiles() override;
    bool addDirectoryKey() override;
    // Whether a world file was found.
    bool load() override;
    const std::string& getWorldPath() const { return m_worldPath; }

private:
    std::string m_worldPath;
};
