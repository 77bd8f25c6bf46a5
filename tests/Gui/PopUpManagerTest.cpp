/*
 * Feeds the pop-up queue requests and answers and checks what its view is told to show. A pushed
 * request waits until update() brings it up; onOk(), onCancel() and onAcceptText() then play the
 * part of the buttons. Answering one pop-up brings up the next waiting one within the same call,
 * so the tests call update() just to show the first one or to poll a progress box. The manager
 * owns the view, so the view writes into a log that the fixture holds and the tests read.
 */
#include "game/Gui/GuiPopUpManager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct PopUpViewLog {
    int builds = 0;
    bool visible = false;
    int kind = -1;
    std::string title;
    std::string text;
    unsigned range = 0;
    unsigned position = 0;
    std::string progressText;
    std::string input;
};

class RecordingPopUpView : public PopUpView {
public:
    explicit RecordingPopUpView(PopUpViewLog& log) : m_log(log) {}
    // Drops the visible flag and the kind as a new window would, while title and text stay. After
    // a second build, visible can thus be true only because show() was called again.
    void build() override
    {
        ++m_log.builds;
        m_log.visible = false;
        m_log.kind = -1;
    }
    void show(int kind, const std::string& title, const std::string& text) override
    {
        m_log.visible = true;
        m_log.kind = kind;
        m_log.title = title;
        m_log.text = text;
    }
    void setProgress(unsigned range, unsigned position, const std::string& text) override
    {
        m_log.range = range;
        m_log.position = position;
        m_log.progressText = text;
    }
    // Leaves kind, title and text in the log, so a test that wants to know whether a box is up has
    // to look at visible.
    void hide() override { m_log.visible = false; }
    // Hands the typed text over and leaves the log's copy empty, which lets a test see that the
    // input was really taken.
    std::string takeInputText() override { return std::exchange(m_log.input, std::string()); }

private:
    PopUpViewLog& m_log;
};

class PopUpManagerTest : public ::testing::Test {
protected:
    // The view keeps a reference to m_view, so m_view has to stay declared before m_popUps: it is
    // then built first and destroyed last. This initialize() is the first build, so builds is 1
    // when a test body starts.
    PopUpManagerTest() : m_popUps(std::make_unique<RecordingPopUpView>(m_view)) { m_popUps.initialize(); }

    PopUpViewLog m_view;
    GuiPopUpManager m_popUps;
};

// Length is decided before the title: 150 characters still fit the ordinary box, 151 give the
// large one, with or without a title. An empty title matters just for short texts and for
// questions.
TEST_F(PopUpManagerTest, KindFollowsTextLengthThenTitle)
{
    const std::string text150(150, 'x');
    const std::string text151(151, 'x');
    const struct {
        std::string title;
        std::string text;
        int kind;
    } cases[] = {
        {"T", text150, PopUpKind_Message},
        {"T", text151, PopUpKind_LargeMessage},
        {"", "short", PopUpKind_MessageNoTitle},
        {"", text151, PopUpKind_LargeMessage},
    };
    for (const auto& c : cases) {
        m_popUps.pushMessage(c.title, c.text, {});
        m_popUps.update();
        EXPECT_EQ(m_view.kind, c.kind) << c.title << " " << c.text.size();
        EXPECT_EQ(m_view.title, c.title) << "the large box shows even an empty title";
        // Empties the queue for the next case; without it the next message would wait behind this
        // one and the old kind would be compared.
        m_popUps.onOk();
    }
    m_popUps.pushYesNoMessage("", "?", {}, {});
    m_popUps.pushYesNoMessage("Q", "?", {}, {});
    m_popUps.update();
    EXPECT_EQ(m_view.kind, PopUpKind_YesNoNoTitle);
    m_popUps.onCancel();
    EXPECT_EQ(m_view.kind, PopUpKind_YesNo);
}

// The title doubles as a key. A known key picks a tagged title and its lines, some keys carry the
// given text along, and an unknown title passes through with its text. The match is
// case-sensitive, as "connection_lost" shows.
TEST(PopUpTexts, ErrorKeysBecomeTaggedTitlesAndTexts)
{
    // A lookup that knows no item, which makes the INVALID_SHAPE_ID case fall back to the
    // UNKNOWN_MOD tag.
    const auto noContent = [](const std::string&) { return std::string(); };
    const struct {
        const char* title;
        const char* text;
        const char* shownTitle;
        const char* shownText;
    } cases[] = {
        {"CONNECTION_FAILED", "ignored", "#{ERRMSG_TITLE_CONNECTION_FAILED}", ""},
        {"CONNECTION_LOST", "", "#{ERRMSG_TITLE_CONNECTION_LOST}", "#{ERRMSG_CONNECTION_LOST_LINE1}\n#{ERRMSG_CONNECTION_LOST_LINE2}"},
        {"KICKED_FROM_SERVER", "", "#{ERRMSG_TITLE_CONNECTION_LOST}",
         "#{ERRMSG_KICKED_FROM_SERVER_LINE1}\n#{ERRMSG_KICKED_FROM_SERVER_LINE2}"},
        {"UNLOAD_MOD", "", "#{ERRMSG_TITLE_WARNING}", "#{ERRMSG_UNLOAD_MOD_LINE1}\n#{ERRMSG_UNLOAD_MOD_LINE2}\n#{ERRMSG_UNLOAD_MOD_LINE3}"},
        {"INVALID_SHAPE_ID", "item", "#{ERRMSG_TITLE_ERROR}", "#{ERRMSG_INVALID_SHAPE_ID}\n#{ERRMSG_REQUIRED_MOD}: #{UNKNOWN_MOD}"},
        {"ERROR_MESSAGE", "disk full", "#{ERRMSG_TITLE_ERROR}", "disk full"},
        {"DATABASE_ERROR_MESSAGE", "locked", "#{ERRMSG_TITLE_ERROR}", "A problem occurred when handling the save file: \nlocked"},
        {"Plain title", "plain text", "Plain title", "plain text"},
        {"connection_lost", "t", "connection_lost", "t"},
    };
    for (const auto& c : cases) {
        const PopUpTexts texts = resolvePopUpTexts(c.title, c.text, noContent);
        EXPECT_EQ(texts.title, c.shownTitle) << c.title;
        EXPECT_EQ(texts.text, c.shownText) << c.title;
    }
    // The lookup receives the request's text, here "item", and the name it returns goes into the
    // last line as it is, without a tag around it.
    const PopUpTexts named = resolvePopUpTexts("INVALID_SHAPE_ID", "item", [](const std::string& item) {
        return item == "item" ? std::string("Bridges") : std::string();
    });
    EXPECT_EQ(named.text, "#{ERRMSG_INVALID_SHAPE_ID}\n#{ERRMSG_REQUIRED_MOD}: Bridges");
}

TEST_F(PopUpManagerTest, WorkerPushesShowOneAtATimeInOrder)
{
    std::vector<std::string> closed;
    std::thread worker([&] {
        // The loop counter is captured by value, because the callbacks run long after the worker's
        // loop has ended.
        for (int i = 0; i < 50; ++i) m_popUps.pushMessage("T", std::to_string(i), [&closed, i] { closed.push_back(std::to_string(i)); });
    });
    // Joining before the first update() fixes the order and means the closed vector is not used
    // from two threads at once.
    worker.join();
    m_popUps.update();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(m_view.visible);
        EXPECT_EQ(m_view.text, std::to_string(i));
        m_popUps.onOk();  // the next shows at once, in the same frame
    }
    EXPECT_FALSE(m_view.visible);
    EXPECT_FALSE(m_popUps.isShowing());
    ASSERT_EQ(closed.size(), 50u);
    EXPECT_EQ(closed.back(), "49");
}

// The first question is cancelled and the second accepted, so each counter ends at 1 although both
// questions carry both callbacks.
TEST_F(PopUpManagerTest, AnswersReachTheirCallbacks)
{
    int yes = 0;
    int no = 0;
    m_popUps.pushYesNoMessage("Q", "?", [&] { ++yes; }, [&] { ++no; });
    m_popUps.pushYesNoMessage("Q", "?", [&] { ++yes; }, [&] { ++no; });
    m_popUps.update();
    m_popUps.onCancel();
    m_popUps.onOk();
    m_popUps.onOk();  // nothing shows: no callback
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(no, 1);

    PopUpRequest input;
    input.kind = PopUpKind_TextInput;
    input.title = "#{NOT_REPLACED}";
    std::string entered;
    input.onText = [&](const std::string& text) { entered = text; };
    m_popUps.pushRequest(input);
    m_popUps.update();
    EXPECT_EQ(m_view.title, "#{NOT_REPLACED}");
    // Stands for the player's typing. onAcceptText() fetches it through takeInputText(), which is
    // why the log's input is empty afterwards.
    m_view.input = "My world";
    m_popUps.onAcceptText();
    EXPECT_EQ(entered, "My world");
    EXPECT_EQ(m_view.input, "");
    EXPECT_FALSE(m_view.visible);
}

TEST_F(PopUpManagerTest, ProgressIsPolledUntilItEndsAndTheNextShowsInTheSameFrame)
{
    int polls = 0;
    m_popUps.pushProgress("Download", "", [&](unsigned& range, unsigned& position, std::string& text) {
        // Each poll starts again from range 1 and position 0, not from what the previous poll
        // wrote.
        EXPECT_EQ(range, 1u);
        EXPECT_EQ(position, 0u);
        range = 10;
        position = static_cast<unsigned>(polls);
        text = "#{kept as it is}";
        // The polls return true, true, false: the counter goes 1, 2, 3 and 3 < 3 fails, so the
        // fourth update() ends the box.
        return ++polls < 3;
    });
    m_popUps.pushMessage("After", "done", {});
    m_popUps.update();  // shown, not polled yet
    EXPECT_EQ(m_view.kind, PopUpKind_Progress);
    m_popUps.update();
    EXPECT_EQ(m_view.range, 10u);
    EXPECT_EQ(m_view.position, 0u);
    EXPECT_EQ(m_view.progressText, "#{kept as it is}");
    m_popUps.update();
    EXPECT_EQ(m_view.kind, PopUpKind_Progress);
    m_popUps.update();  // the third poll ends it
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(m_view.kind, PopUpKind_Message);
    EXPECT_EQ(m_view.title, "After");
}

TEST_F(PopUpManagerTest, RebuildKeepsTheShownPopUpItsAnswersAndItsPolling)
{
    int yes = 0;
    m_popUps.pushYesNoMessage("CONNECTION_LOST", "", [&] { ++yes; }, {});
    m_popUps.update();
    // The second build clears visible in the log, so the checks below hold only if the manager
    // shows the current pop-up again by itself.
    m_popUps.initialize();  // a resize
    EXPECT_EQ(m_view.builds, 2);
    EXPECT_TRUE(m_view.visible);
    EXPECT_EQ(m_view.kind, PopUpKind_YesNo);
    EXPECT_EQ(m_view.title, "#{ERRMSG_TITLE_CONNECTION_LOST}");
    m_popUps.onOk();
    EXPECT_EQ(yes, 1);

    bool keepGoing = true;
    m_popUps.pushProgress("P", "", [&](unsigned&, unsigned&, std::string&) { return keepGoing; });
    m_popUps.update();
    m_popUps.initialize();
    EXPECT_TRUE(m_view.visible);
    keepGoing = false;
    m_popUps.update();
    EXPECT_FALSE(m_view.visible) << "the rebuilt progress box is still polled and ends";
}

}  // namespace
