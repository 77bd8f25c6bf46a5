#pragma once
// The contents every script-budget test runs side by side: a hostile mod ("Mods/Hog"), and two
// innocent contents, the game's own scripts and another mod ("Mods/Other"), which run the same
// innocent script as objects 1 and 2. The hog's instances are objects 10 and on.
#include <cstdint>
#include <string>
#include <vector>

#include "Scripting/ScriptManagerTestSupport.h"
#include "Scripting/ScriptTestSupport.h"

namespace hostiletest {

// The first object id of the hog's instances.
inline constexpr std::uint32_t kFirstHogObject = 10;

// The innocent contents, in the order their instances are made.
inline std::vector<Uuid> innocentContents()
{
    return {LuaManager::gameScriptsEnvironment(), scripttest::kOtherModKey};
}

// Both mods' folders, the hog's files (anything with a name and a text) in the hostile one, and
// the innocent script under `innocentFile` for both innocent contents.
template <class HogFile>
void writeContents(managertest::ManagerWorld& world, const std::vector<HogFile>& hog, const std::string& innocentFile,
                   const std::string& innocentText)
{
    world.addMod(scripttest::kModVariable, "Mods/Hog");
    world.addMod(scripttest::kOtherModVariable, "Mods/Other");
    for (const HogFile& file : hog)
        world.writeAt(world.root() / "Mods" / "Hog" / "Scripts" / file.name, file.text);
    world.write("Scripts/" + innocentFile, innocentText);
    world.writeAt(world.root() / "Mods" / "Other" / "Scripts" / innocentFile, innocentText);
}

// Queues the innocent instances (objects 1 and 2) of the innocent script's class.
inline void queueInnocents(LuaManager& manager, const std::string& innocentFile, const std::string& className)
{
    manager.queueCreateScript(managertest::kTestType, 1, "$GAME_DATA/Scripts/" + innocentFile, className);
    manager.queueCreateScript(managertest::kTestType, 2, scripttest::kOtherModVariable + "/Scripts/" + innocentFile,
                              className);
}

// Queues the hog's instances (each file's class, as many as it asks for) from object `id` on;
// the object id after the last.
template <class HogFile>
std::uint32_t queueHog(LuaManager& manager, const std::vector<HogFile>& hog, std::uint32_t id = kFirstHogObject)
{
    for (const HogFile& file : hog)
        for (int i = 0; i < file.instances; ++i)
            manager.queueCreateScript(managertest::kTestType, id++, scripttest::kModVariable + "/Scripts/" + file.name,
                                      file.className);
    return id;
}

// A global of the content's environment, as text.
inline std::string contentGlobal(LuaManager& manager, const Uuid& content, const std::string& name)
{
    return managertest::evalLuaText(manager.getCurrentVM()->state(), name,
                                    manager.getCurrentVM()->getEnvironment(content));
}

}  // namespace hostiletest
