#pragma once
// The tile editor's windows for tests of the editor's state: remembers what the editor showed and
// asked for, answers that the pointer is over no window, and shows nothing.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TileEditorCommon/TileEditor.h"
#include "TileEditorCommon/TileEditorInterface.h"

class RecordingTileEditorInterface : public tilebuilder::TileEditorInterface {
public:
    void setWindowVisible(tilebuilder::EditorWindow window, bool visible) override { m_visible[window] = visible; }
    bool isGuiFocused() const override { return false; }
    void setLookHeld(bool held) override { m_bLookHeld = held; }
    void openSaveAsWindow() override { ++m_saveAsRequests; }
    void openLoadWindow() override { ++m_loadRequests; }
    void openNewTileWindow() override { ++m_newTileRequests; }
    void setCategories(const std::vector<std::string>& categories) override { m_categories = categories; }
    void toggleInformation() override { m_bInformation = !m_bInformation; }
    void setGridModeCaption(const std::string& caption) override { m_gridModeCaption = caption; }
    void refresh() override { ++m_refreshes; }
    void resetKeyFocus() override {}
    // Keeps the question unanswered: nobody can answer it yet.
    void askConfirmation(const std::string& text, std::function<void()> yes) override
    {
        m_question = text;
        m_yes = std::move(yes);
    }

    std::map<tilebuilder::EditorWindow, bool> m_visible;
    bool m_bLookHeld = false;
    bool m_bInformation = false;
    int m_saveAsRequests = 0;
    int m_loadRequests = 0;
    int m_newTileRequests = 0;
    int m_refreshes = 0;
    std::vector<std::string> m_categories;
    std::string m_gridModeCaption;
    std::string m_question;
    std::function<void()> m_yes;
};
