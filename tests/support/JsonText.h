#pragma once
// JSON written out in a test, parsed as the game reads its data files; text that does not parse
// fails the test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <json/json.h>

namespace testsupport {

inline Json::Value parseJsonText(const std::string& text)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
    return root;
}

}  // namespace testsupport
