#pragma once
// Shared helpers of the shape database tests: a log sink that keeps every line, and inline JSON.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/Uuid.h"

namespace shapetest {

struct LoggedLine {
    std::string text;
    int colour;
    std::uint32_t flags;
};

// Installs itself as the process sink (and so also receives failed assertions) while it lives.
class RecordingConsole : public UTILS::Console {
public:
    RecordingConsole() : UTILS::Console(0, 0, 0) {}
    void write(const std::string& text, int colour, std::uint32_t flags) override
    {
        lines.push_back({text, colour, flags});
    }
    using UTILS::Console::write;

    int count(const std::string& needle) const
    {
        int n = 0;
        for (const LoggedLine& line : lines)
            n += line.text.find(needle) != std::string::npos ? 1 : 0;
        return n;
    }
    int errorCount() const
    {
        int n = 0;
        for (const LoggedLine& line : lines)
            n += (line.flags & LogFlag::Error) ? 1 : 0;
        return n;
    }
    std::string dump() const
    {
        std::string all;
        for (const LoggedLine& line : lines)
            all += line.text + "\n";
        return all;
    }

    std::vector<LoggedLine> lines;
};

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
