// Where the GUI's data manager finds files, and what it refuses to find.
#include <MyGUI_DataStream.h>

#include "GuiTestSupport.h"
#include "VorlixCommon/Gui/Platform/GuiDataManager.h"

namespace {

// Builds a small tree of files and checks which of them the manager serves by name. SetUp
// registers A and B as recursive locations and C as a flat one, in that order, and the tests then
// ask by plain name, partial path or wildcard. Each file holds a short text of its own, so the
// content read back tells which copy was chosen.
class GuiDataManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string base = m_data.gameData();
        m_data.writeFile("A/Skin.png", "a");
        m_data.writeFile("A/Language/English/InterfaceTags.txt", "english");
        m_data.writeFile("A/Language/German/InterfaceTags.txt", "german");
        m_data.writeFile("A/Deep/Deeper/Only.xml", "deep");
        m_data.writeFile("B/Skin.png", "b");
        m_data.writeFile("B/Extra.layout", "extra");
        m_data.writeFile("C/Sub/Hidden.layout", "hidden");
        // Lies beside A, B and C but in none of them, so "../Secret.txt" leads from A to a file
        // that does exist; a refusal is not just a missing file.
        m_data.writeFile("Secret.txt", "secret");
        m_manager.addResourceLocation(base + "/A", true);
        m_manager.addResourceLocation(base + "/B", true);
        m_manager.addResourceLocation(base + "/C", false);
    }

    std::string contentOf(const std::string& name)
    {
        MyGUI::IDataStream* stream = m_manager.getData(name);
        if (stream == nullptr) return "<none>";
        std::string text;
        stream->readline(text, '\n');
        m_manager.freeData(stream);
        return text;
    }

    guitest::GuiDataFolder m_data;
    GuiDataManager m_manager;
};

TEST_F(GuiDataManagerTest, NamesResolveInLocationOrderAndStayInsideTheLocations)
{
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"Skin.png", "a"},                                  // the first location wins
        {"Extra.layout", "extra"},                          // later locations are searched too
        {"Only.xml", "deep"},                               // recursive locations at any depth
        {"./German/InterfaceTags.txt", "german"},           // a path is matched as a tail
        {"English/InterfaceTags.txt", "english"},
        {"Language\\English\\InterfaceTags.txt", "english"},
        {"InterfaceTags.txt", "german"},                    // the shortest path wins
        {"Hidden.layout", "<none>"},                        // C is not recursive
        {"glish/InterfaceTags.txt", "<none>"},              // tails match whole folder names
        {"../Secret.txt", "<none>"},
        {"./Language/../../Secret.txt", "<none>"},
        {"Missing.png", "<none>"},
        {"", "<none>"},
    };
    for (const Case& test : cases) EXPECT_EQ(contentOf(test.name), test.content) << test.name;

    // The file exists at this absolute path, yet both queries must deny it, not only getData.
    std::string absolute = m_data.gameData() + "/Secret.txt";
    EXPECT_FALSE(m_manager.isDataExist(absolute));
    EXPECT_TRUE(m_manager.getDataPath(absolute).empty());
}

TEST_F(GuiDataManagerTest, FilesWrittenAfterTheFirstLookUpAreFound)
{
    // This look-up must come first: a file list built on first use would otherwise already include
    // FontCache.xml and the test would prove nothing.
    EXPECT_EQ(contentOf("Skin.png"), "a");
    m_data.writeFile("B/FontCache.xml", "cache");
    EXPECT_EQ(contentOf("FontCache.xml"), "cache");
}

TEST_F(GuiDataManagerTest, ListNamesMatchWildcardsOncePerName)
{
    // Skin.png exists in both A and B but is listed once, as a bare name without its folder.
    MyGUI::VectorString names = m_manager.getDataListNames("*.png");
    EXPECT_EQ(names, MyGUI::VectorString{"Skin.png"});
    names = m_manager.getDataListNames("*.layout");
    EXPECT_EQ(names, MyGUI::VectorString{"Extra.layout"});
    names = m_manager.getDataListNames("O?ly.*");
    EXPECT_EQ(names, MyGUI::VectorString{"Only.xml"});
}

}  // namespace
