#pragma once
// Shared helpers of the shape database tests: inline JSON, test uuids and fixture paths.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "VorlixCommon/Framework/Uuid.h"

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

}  // namespace shapetest
