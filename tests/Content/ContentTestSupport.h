#pragma once
// A per-user folder tree in a temp folder (user 12), a log sink and a pop-up manager that keeps
// what it was asked to show, for the content registry and workshop manager tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Framework/DirectoryManagerTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Services/PopUpManager.h"
#include "support/TestSupport.h"

namespace contenttest {

namespace fs = std::filesystem;

struct RecordingPopUps : PopUpManager {
    struct Question {
        std::string text;
        std::function<void()> onYes;
        std::function<void()> onNo;
    };
    struct Progress {
        std::string title;
        std::string text;
        ProgressPoll poll;
        bool open = true;
    };
    void initialize() override {}
    void pushMessage(const std::string& title, const std::string& text, std::function<void()>) override
    {
        messages.push_back(title + "|" + text);
    }
    void pushYesNoMessage(const std::string&, const std::string& text, std::function<void()> onYes,
                          std::function<void()> onNo) override
    {
        questions.push_back({text, std::move(onYes), std::move(onNo)});
    }
    void pushProgress(const std::string& title, const std::string& text, ProgressPoll poll) override
    {
        progress.push_back({title, text, std::move(poll)});
    }
    // Polls every open progress box as the GUI does once a frame.
    void update() override
    {
        for (Progress& box : progress) {
            if (!box.open) continue;
            unsigned range = 1, position = 0;
            std::string text;
            box.open = box.poll(range, position, text);
            if (box.open) positions.push_back({position, range});
        }
    }

    std::vector<std::string> messages;
    std::vector<Question> questions;
    std::vector<Progress> progress;
    std::vector<std::pair<unsigned, unsigned>> positions;
};

using testsupport::readFile;
using testsupport::writeFile;

// Every file below the folder with its bytes, for before-and-after comparisons of a tree.
inline std::map<std::string, std::string> treeOf(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status();
        const std::string name = fs::relative(it->path(), root).generic_string();
        if (fs::is_symlink(status)) {
            tree[name] = "-> " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (fs::is_regular_file(status)) {
            tree[name] = readFile(it->path());
        } else {
            tree[name] = "/";
        }
    }
    return tree;
}

class UserFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        DirectoryManager::Environment environment = testsupport::environmentIn(m_root.path());
        environment.platformUserId = 12;
        m_directories = std::make_unique<DirectoryManager>(environment);
        ASSERT_EQ(m_directories->initialize(), 0);
    }
    void TearDown() override { m_directories.reset(); }

    // A content folder with the given description text.
    std::string content(const std::string& folder, const std::string& description)
    {
        writeFile(fs::path(folder) / "description.json", description);
        return folder;
    }

    testsupport::TempFolder m_root;
    testsupport::RecordingConsole m_console;
    RecordingPopUps m_popUps;
    std::unique_ptr<DirectoryManager> m_directories;
};

}  // namespace contenttest
