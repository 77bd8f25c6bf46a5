// The handbook: the Create input opens the window once per press, and the window's "use" and
// "close" states drive the reading animations of whoever holds the book.
#include <gtest/gtest.h>

#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "game/Tools/HandbookTool.h"
#include "support/TestSupport.h"

namespace {

TEST(HandbookTool, HoldingTheCreateInputOpensTheWindowOnce)
{
    int opened = 0;
    HandbookTool book(HandbookTool::Services{[&] { ++opened; }});
    const RaycastResult ray;
    std::int32_t attack = 0;
    const std::int32_t inputs[] = {1, 2, 2, 3, 0, 1};
    const bool taken[] = {true, true, true, true, false, true};
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
        std::int32_t create = inputs[i];
        EXPECT_EQ(book.onUse(attack, create, ray, 0.016f), taken[i]) << i;
    }
    EXPECT_EQ(opened, 2);
}

TEST(HandbookTool, AnotherPlayersBookReadsInThirdPersonOnlyAndCloseEndsInIdle)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    auto tool = std::make_shared<Tool>(5);
    HandbookTool book;
    book.initialize(tool);
    ASSERT_FALSE(book.isLocal());
    book.onToolStateEvent(ToolStateEvent(5, "equip"));
    EXPECT_TRUE(book.isStateEquipped());
    EXPECT_EQ(book.thirdPerson().getCurrentRole(), "equip");
    book.onToolStateEvent(ToolStateEvent(5, "use"));
    EXPECT_EQ(book.thirdPerson().getCurrentRole(), "use");
    EXPECT_TRUE(book.firstPerson().animations().empty());
    book.onToolStateEvent(ToolStateEvent(5, "close"));
    EXPECT_EQ(book.thirdPerson().getCurrentRole(), "close");
    // The clips have no length here, so "close" hands over to "idle" on the next step.
    book.update(0.1f);
    EXPECT_EQ(book.thirdPerson().getCurrentRole(), "idle");
}

}  // namespace
