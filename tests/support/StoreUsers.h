#pragma once
// A user's folders and their store stand-in for tests that run screens over the registry and the
// workshop: the per-user folder tree of one store user under a temp root, and that user's
// settings for a workshop folder that several users share.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "Framework/DirectoryManagerTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "platform/store/LocalWorkshop.h"

namespace testsupport {

// Not yet initialised: the caller checks initialize() returns 0.
inline std::unique_ptr<DirectoryManager> userDirectories(const std::filesystem::path& root, std::uint64_t userId)
{
    DirectoryManager::Environment environment = environmentIn(root.string());
    environment.platformUserId = userId;
    return std::make_unique<DirectoryManager>(environment);
}

inline platform::store::LocalWorkshopSettings storeUser(const std::filesystem::path& workshop, std::uint64_t id,
                                                        const char* name)
{
    platform::store::LocalWorkshopSettings settings;
    settings.root = workshop.string();
    settings.userId = id;
    settings.userName = name;
    settings.bytesPerPump = 2000;
    return settings;
}

}  // namespace testsupport
