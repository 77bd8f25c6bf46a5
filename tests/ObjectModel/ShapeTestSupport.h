#pragma once
// Shared helpers of the shape database tests: inline JSON, test uuids and fixture paths.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"

namespace shapetest {

inline Json::Value json(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
    return root;
}

inline Uuid uuid(const char* text)
{
    return uuidFromString(text);
}

inline std::string fixture(const std::string& name)
{
    return std::string(VORLIX_TEST_FIXTURES) + "/shapes/" + name;
}

// The game's own shape database, loaded the way the game loads it, with the services it files into.
struct GameShapeData {
    GameShapeData()
    {
        EXPECT_TRUE(directories.addPathVariable("$GAME_DATA", root + "/Data"));
        EXPECT_TRUE(directories.addPathVariable("$SURVIVAL_DATA", root + "/Survival"));
        db.loadShapeSets();
    }

    const std::string root = VORLIX_DATA_DIR;
    DirectoryManager directories;
    UuidNetworkMap networkMap;
    UniqueIdProvider ids;
    ShapeManager db{root + "/Data"};
};

}  // namespace shapetest
