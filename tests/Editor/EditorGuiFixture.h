/*
 * Brings up a graphics context, a renderer, the GUI and a document for each test, and takes them
 * down in the opposite order. Tests name a widget and the helpers find it, work out its place on
 * the screen and feed pointer, text and key events to the GUI, so the widget's handlers run as
 * they would for a user. Each layer needs the one before it, which is why the order in SetUp and
 * TearDown must be kept in step.
 */
#pragma once
// The editor's GUI over the repository's GUI data on a headless context of 1920 x 1080, with a
// document on a temporary tile folder, driven by pointer and keys through the GUI's input.
#include <memory>
#include <string>

#include <MyGUI.h>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "TileEditor/TileEditorTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "editor/EditorGui.h"
#include "editor/EditorInterface.h"
#include "platform/gpu/GpuContext.h"
#include "support/RenderingRequired.h"
#include "support/TestSupport.h"

namespace editortest {

class EditorGuiTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    void SetUp() override
    {
        std::string error;
        m_context = platform::gpu::createHeadlessContext(kWidth, kHeight, {}, &error);
        // Leaves SetUp early with no renderer, GUI or document made; TearDown still runs after
        // that.
        if (!m_context)
            VORLIX_SKIP_OUTSIDE_CI("no headless OpenGL context: " << error);
        m_renderer = std::make_unique<rend::GLRenderer>();
        ASSERT_TRUE(m_renderer->init(m_context.get(), kWidth, kHeight, false));
        m_directories.addPathVariable("$GAME_DATA", std::string(VORLIX_DATA_DIR) + "/Data");
        const std::string data = VORLIX_DATA_DIR;
        ASSERT_TRUE(m_gui.start(kWidth, kHeight, {data + "/Data/Gui", data + "/OrdwrightData/Gui"}));
        m_doc = std::make_unique<Document>(m_folder.path());
        // Widgets can only be made once the GUI has started, and the tile comes after them so that
        // they exist when it is opened.
        m_doc->gui.createWidgets(kWidth, kHeight);
        m_doc->newTile(2);
        // The same names that the document registers as assets and ground items.
        m_doc->gui.fillLibraries({"Rock", "Tree"}, {"Grass", "Pebble"});
    }
    void TearDown() override
    {
        // The document is missing when SetUp was skipped or failed early. Otherwise its widgets
        // must go while the GUI is still running.
        if (m_doc)
            m_doc->gui.destroyWidgets();
        m_doc.reset();
        m_gui.shutdown();
        m_renderer.reset();
        // Goes last, because the renderer and the GUI hold graphics objects that belong to it.
        m_context.reset();
    }

    MyGUI::Widget* widget(const std::string& name)
    {
        // The main widgets are searched first, so they win over a popup widget of the same name.
        // The result is null when neither has it.
        MyGUI::Widget* found = m_doc->gui.findWidget(name);
        return found != nullptr ? found : m_doc->gui.findPopupWidget(name);
    }
    // A left click in the middle of a widget, through the GUI's input.
    void click(const std::string& name)
    {
        MyGUI::Widget* target = widget(name);
        ASSERT_NE(target, nullptr) << name;
        // Looks at the parents too, since a widget on a hidden panel cannot be clicked. A failed
        // check ends only this helper, and the calling test goes on.
        ASSERT_TRUE(target->getInheritedVisible()) << name << " is hidden";
        const MyGUI::IntCoord box = target->getAbsoluteCoord();
        const int x = box.left + box.width / 2, y = box.top + box.height / 2;
        // The move must come before the press, because the GUI sends a press to the widget it last
        // found under the pointer.
        m_gui.mouseMove(x, y, 0);
        m_gui.mousePress(x, y, 0);
        m_gui.mouseRelease(x, y, 0);
    }
    void type(const std::string& name, const std::string& text)
    {
        // The click gives the box the key focus, without which the text and the Return key would
        // go elsewhere.
        click(name);
        auto* edit = ordwright::widgetAs<MyGUI::EditBox>(widget(name));
        ASSERT_NE(edit, nullptr);
        edit->setCaption("");
        m_gui.text(text);
        m_gui.keyPress(MyGUI::KeyCode::Return);
        m_gui.keyRelease(MyGUI::KeyCode::Return);
    }
    bool visible(const std::string& name)
    {
        MyGUI::Widget* target = widget(name);
        // Asks only for the widget's own flag: a widget shown on a hidden panel still counts as
        // visible here, although click would refuse it.
        return target != nullptr && target->getVisible();
    }

    testsupport::TempFolder m_folder;
    std::unique_ptr<platform::gpu::GpuContext> m_context;
    std::unique_ptr<rend::GLRenderer> m_renderer;
    DirectoryManager m_directories;
    ordwright::EditorGui m_gui;
    std::unique_ptr<Document> m_doc;
};


}  // namespace editortest
