/*
 * Gives tool tests an engine side without real tool behaviour. TestToolManager overrides the
 * factory hooks of ToolManagerBase, so the keys in a tool's database entry decide whether it gets
 * a recording behaviour, paint network data, or neither. Tests write basicDatabase() to a folder
 * with writeDatabase(), load it, and then read back the recorded states, the owner changes and the
 * data returned by paintOf().
 */
#pragma once
// A tool manager of the engine alone: behaviours that record the events they hear, the paint
// kind's network data, and a tool database written to a temporary file.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Tools/IToolImpl.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"
#include "VorlixCommon/Tools/ToolNetworkData.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "support/TestSupport.h"

namespace tooltest {

class RecordingToolImpl : public IToolImpl {
public:
    // The tool is kept as a shared_ptr, so this behaviour shares ownership of it for as long as it
    // lives.
    void initialize(const std::shared_ptr<Tool>& tool) override { this->tool = tool; }
    void destroy() override { ++destroyed; }
    void synchronizedUpdate(float) override {}
    void update(float) override {}
    void synchronize() override {}
    bool onToolStateEvent(const ToolStateEvent& event) override
    {
        // States are appended in arrival order with repeats kept, so a test can compare the whole
        // sequence.
        states.push_back(event.state);
        return true;
    }
    void setScriptRef(std::int32_t) override {}
    std::int32_t getScriptRef() const override { return kNoScriptRef; }
    void preRender(float) override {}
    void preRenderEquipping(float) override {}
    void preRenderUnequipped(float) override {}
    void onWorldStep(float) override {}
    bool onUse(std::int32_t&, std::int32_t&, const RaycastResult&, float) override { return true; }
    bool onToggle(bool) override { return true; }
    bool onReload() override { return false; }
    void onEquip() override {}
    void onUnequip() override {}

    std::shared_ptr<Tool> tool;
    std::vector<std::string> states;
    int destroyed = 0;
};

class TestToolManager : public ToolManagerBase {
public:
    void onToolOwnerChanged(std::uint32_t toolId, std::int32_t previousOwner) override
    {
        ownerChanges.emplace_back(toolId, previousOwner);
    }
    std::shared_ptr<IToolImpl> createToolImplementation(const Json::Value& definition) override
    {
        // An entry with none of these keys gets no behaviour: the lift in basicDatabase() takes
        // this path, while connect and paint get a recorder.
        if (!definition.isMember("connect") && !definition.isMember("paint") && !definition.isMember("script"))
            return nullptr;
        return std::make_shared<RecordingToolImpl>();
    }
    std::unique_ptr<IToolNetworkData> createToolNetworkData(const Json::Value& definition) override
    {
        // Connect and lift entries yield null here, so callers must cope with a tool that has no
        // network data.
        return definition.isMember("paint") ? std::make_unique<PaintToolNetworkData>() : nullptr;
    }

    std::vector<std::pair<std::uint32_t, std::int32_t>> ownerChanges;
};

inline constexpr const char* kConnectUuid = "8c7efc37-cd7c-4262-976e-39585f8527bf";
inline constexpr const char* kPaintUuid = "c60b9627-fc2b-4319-97c5-05921cb976c6";
inline constexpr const char* kLiftUuid = "5cc12f03-275e-4c8e-b013-79fc0f913e1b";

// connect, paint, lift: one tool of each per player.
inline std::string basicDatabase()
{
    return std::string(R"({"toolList": [{"uuid": ")") + kConnectUuid + R"(", "connect": {}}, {"uuid": ")" + kPaintUuid +
           R"(", "paint": {}}, {"uuid": ")" + kLiftUuid + R"(", "lift": {}}]})";
}

inline std::string writeDatabase(const testsupport::TempFolder& folder, const std::string& text)
{
    const std::string path = folder.path() + "/tool_database.json";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline PaintToolNetworkData* paintOf(const std::shared_ptr<Tool>& tool)
{
    // Null comes back for a missing tool, for one without network data and for data of another
    // kind. The tool manages the data's lifetime, so the pointer must not be deleted.
    return tool ? dynamic_cast<PaintToolNetworkData*>(tool->getNetworkData()) : nullptr;
}

}  // namespace tooltest
