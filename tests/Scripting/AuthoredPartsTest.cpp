// The scripted parts the game ships: every shape set entry naming a Lua class loads its class,
// and each part runs on a host without a script error.
#include <gtest/gtest.h>

#include <json/json.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/Scripting/LuaStorage.h"

namespace {

// Collects the "scripted" object of each part in the shipped shape set and skips parts without
// one. A file that cannot be read or parsed gives an empty array, which the caller's minimum count
// turns into a failure.
Json::Value scriptedEntries()
{
    std::ifstream file(std::string(VORLIX_DATA_DIR) + "/Data/Objects/Database/ShapeSets/interactive.json");
    std::stringstream text;
    text << file.rdbuf();
    Json::Value root, out(Json::arrayValue);
    std::string errors;
    if (!parseJsonText(text.str(), root, errors))
        return out;
    for (const Json::Value& part : root["partList"]) {
        if (part.isMember("scripted"))
            out.append(part["scripted"]);
    }
    return out;
}

TEST(AuthoredParts, EveryScriptedPartRunsOnAHost)
{
    const Json::Value entries = scriptedEntries();
    // Without a minimum, an empty list would pass every loop below without testing anything.
    ASSERT_GE(entries.size(), 4u);
    managertest::ManagerWorld files;
    // The host reads from its own root, so the shipped scripts are copied to the same relative
    // place there.
    std::filesystem::create_directories(files.root() / "Data" / "Objects" / "Scripts");
    std::filesystem::copy(std::filesystem::path(VORLIX_DATA_DIR) / "Data" / "Objects" / "Scripts",
                          files.root() / "Data" / "Objects" / "Scripts", std::filesystem::copy_options::recursive);
    registrytest::ServerSession session;
    // Declared before the host, which gets a pointer to it, and so destroyed after it.
    MemoryScriptBlobStore store(true);
    auto host = files.make(true, false, &store);
    host->setCurrentWorld(0);
    // Set before the first controller exists and cleared at the end while the host is still alive,
    // so the global never points at a destroyed manager.
    g_vorlixLuaManager = host.get();
    auto body = session.registry->createStaticBody(registrytest::at(0, 0, 0.5f), 0);
    std::vector<std::shared_ptr<ScriptController>> parts;
    std::int32_t id = 700;
    int x = 0;
    for (const Json::Value& entry : entries) {
        // Parts are one unit wide and two apart, so neighbours never touch.
        auto part = session.part({x, 0, 0}, {1, 1, 1});
        x += 2;
        session.registry->attachShapeToBody(part, body, true);
        auto controller = std::make_shared<ScriptController>(id++);
        // The controller is given its own shared pointer from outside, because none exists yet
        // while its constructor runs.
        controller->setSelf(controller);
        EXPECT_TRUE(controller->loadDefinition(entry)) << entry["classname"].asString();
        part->setController(controller);
        session.registry->addController(controller);
        parts.push_back(controller);
    }
    session.runFrames(1);
    host->update(0.0f);
    // One instance per controller: a class that failed to load would leave the count short.
    EXPECT_EQ(host->instanceCount(), parts.size());
    for (int tick = 0; tick < 50; ++tick) {
        host->fixedUpdate();
        host->clientUpdate(0.025f);
        for (auto& part : parts)
            part->commit();
    }
    // The counter: a press on the host's own client half arrives as a message with its sender.
    for (auto& part : parts) {
        if (part->getClassName() == "Counter")
            part->onInteract(nullptr);
    }
    // Two updates give the press time to go out as a message and be delivered before the checks.
    host->update(0.0f);
    host->update(0.0f);
    EXPECT_EQ(session.log.count("Lua Error"), 0);
    EXPECT_EQ(session.log.count("createScriptInstance"), 0);
    for (auto& part : parts) {
        if (part->getClassName() == "Counter") {
            part->commit();
            EXPECT_FLOAT_EQ(part->getPower(), 1.0f);
            std::vector<std::uint8_t> bytes;
            // The press must also have reached storage: a blob has to exist under the key built
            // from the part's id.
            EXPECT_EQ(store.getData(storageBlobKey(LuaStorage{std::uint32_t(part->getId()), 1}), bytes),
                      BlobResult::Success);
        }
        if (part->getClassName() == "Blinker") {
            // 50 ticks of a 40-tick interval: switched once, and remembered.
            EXPECT_TRUE(part->isActive());
        }
    }
    g_vorlixLuaManager = nullptr;
}

}  // namespace
