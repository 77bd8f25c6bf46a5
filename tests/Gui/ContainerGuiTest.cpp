// The container window without widgets: what a drag or a Shift-click queues for the server once
// the window has read its two containers, the counts it shows, and its closing when a container
// goes away.
#include "game/Gui/ContainerGui.h"

#include <gtest/gtest.h>

#include <map>

#include "VorlixCommon/ObjectModel/Containers/Container2.h"

namespace {

const Uuid kWood = uuidFromString("51000000-0000-4000-8000-000000000001");
const Uuid kTool = uuidFromString("53000000-0000-4000-8000-000000000001");

class ContainerGuiTest : public ::testing::Test {
protected:
    std::shared_ptr<Container2> container(std::int32_t id, std::uint16_t size)
    {
        auto c = std::make_shared<Container2>(id);
        c->setSize(size, 100);
        containers[id] = c;
        return c;
    }
    ContainerGui::Services services()
    {
        ContainerGui::Services s;
        s.findContainer = [this](std::int32_t id) {
            auto it = containers.find(id);
            return it == containers.end() ? nullptr : it->second;
        };
        s.gameMode = [this] { return mode; };
        s.inventoryId = [] { return 3; };
        s.maxStackSize = [](const Uuid& uuid) { return uuid == kTool ? 1 : 100; };
        s.queueTransaction = [this](std::vector<TransactionRecord> records) { queued.push_back(std::move(records)); };
        s.playSound = [this](const char* sound) { sounds.push_back(sound); };
        return s;
    }

    std::int32_t mode = ContainerGui::kSurvivalGameMode;
    std::map<std::int32_t, std::shared_ptr<Container2>> containers;
    std::vector<std::vector<TransactionRecord>> queued;
    std::vector<std::string> sounds;
};

TEST_F(ContainerGuiTest, ADragBetweenTheSameSlotsOfTheTwoContainersMovesTheItems)
{
    auto chest = container(7, 4);
    auto inventory = container(3, 4);
    chest->setItem(1, {kWood, -1, 0}, 5);
    ContainerGui gui(services());
    gui.open(chest, inventory, "CHEST", "BACKPACK");
    gui.synchronize();

    // Right button: one of five; the drop on slot 1 of the other box is a real move.
    ASSERT_TRUE(gui.startDrag(0, 1, 1, false));
    gui.dropResult(true, 0, 1, 1, 1);
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_EQ(queued[0].size(), 2u);
    EXPECT_EQ(queued[0][0].type, 5);
    EXPECT_EQ(queued[0][0].a.containerId, 7u);
    EXPECT_EQ(queued[0][0].a.firstIndex, 1);
    EXPECT_EQ(queued[0][1].type, 4);
    EXPECT_EQ(queued[0][1].a.containerId, 3u);
    EXPECT_EQ(queued[0][1].a.slotIndex, 1);
    EXPECT_EQ(sounds, (std::vector<std::string>{"GUI Item clicked", "GUI Item released"}));

    // Onto its own cell: an empty transaction still goes out.
    ASSERT_TRUE(gui.startDrag(0, 1, 0, false));
    gui.dropResult(true, 0, 1, 0, 1);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_TRUE(queued[1].empty());

    // Refused: with Shift held, and a drop MyGUI refused sends nothing and ends the drag.
    EXPECT_FALSE(gui.startDrag(0, 1, 0, true));
    ASSERT_TRUE(gui.startDrag(0, 1, 0, false));
    gui.dropResult(false, 0, 1, 1, 0);
    EXPECT_EQ(queued.size(), 2u);
    EXPECT_TRUE(gui.startDrag(0, 1, 0, false));
}

TEST_F(ContainerGuiTest, ShiftClickAndCountsFollowTheMode)
{
    auto chest = container(7, 2);
    auto inventory = container(3, 2);
    chest->setItem(0, {kWood, -1, 0}, 8);
    ContainerGui gui(services());
    gui.open(chest, inventory, "CHEST", "BACKPACK");
    gui.synchronize();
    gui.quickTransfer(0, 0, 1, false);
    EXPECT_TRUE(queued.empty()) << "a click without Shift is no transfer";
    gui.quickTransfer(0, 0, 1, true);
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_EQ(queued[0].size(), 2u);
    EXPECT_EQ(queued[0][1].type, 2);
    EXPECT_EQ(queued[0][1].a.containerId, 3u);
    EXPECT_EQ(queued[0][1].a.firstIndex, 1);

    EXPECT_EQ(gui.countText({kWood, -1, 1}, 1), "1");
    EXPECT_EQ(gui.countText({kTool, -1, 1}, 1), "");
    EXPECT_EQ(gui.countText({}, 0), "");
    mode = 1;
    EXPECT_EQ(gui.countText({kWood, -1, 6}, 6), "");
}

TEST_F(ContainerGuiTest, AContainerThatGoesAwayClosesTheWindow)
{
    auto chest = container(7, 2);
    auto inventory = container(3, 2);
    ContainerGui gui(services());
    gui.open(chest, nullptr, "CHEST", "BACKPACK");
    EXPECT_FALSE(gui.isVisible()) << "both containers are needed";
    gui.open(chest, inventory, "CHEST", "BACKPACK");
    gui.synchronize();
    EXPECT_TRUE(gui.isVisible());
    containers.erase(7);
    gui.synchronize();
    EXPECT_FALSE(gui.isVisible());
    EXPECT_EQ(gui.containerAId(), -1);
    // A drop after the window closed sends nothing.
    gui.dropResult(true, 0, 0, 1, 0);
    EXPECT_TRUE(queued.empty());
}

}  // namespace
