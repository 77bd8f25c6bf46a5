/*
 * Puts a two-button panel at the bottom of its parent's frame, hidden at first, and turns each
 * click into a request to MenuState for the matching editor state; without a MenuState a click
 * does nothing.
 */
#include "game/Menu/CreateTerrainMenu.h"

#include "game/Menu/MenuWidgets.h"
#include "game/States/MenuState.h"

void CreateTerrainMenu::initialize(MyGUI::Widget* parent)
{
    // Measured before the layout is loaded into parent; placeAtBottom needs this height further
    // down.
    const GuiFrame frame = menuFrameOf(parent);
    loadMenuLayout("CreateTerrainMenu.layout", parent);
    m_pPanel = findMenuWidget(parent, "CreateTerrainMainPanel");
    placeAtBottom(m_pPanel, frame.height);
    bindClick(findMenuWidget(m_pPanel, "WorldBuilder"), this, &CreateTerrainMenu::onWorldBuilderClicked);
    bindClick(findMenuWidget(m_pPanel, "TileBuilder"), this, &CreateTerrainMenu::onTileBuilderClicked);
    if (m_pPanel != nullptr) m_pPanel->setVisible(false);
}

void CreateTerrainMenu::onWorldBuilderClicked(MyGUI::Widget*)
{
    if (m_pMenuState != nullptr) m_pMenuState->requestState(GameState_MapEditorState);
}

void CreateTerrainMenu::onTileBuilderClicked(MyGUI::Widget*)
{
    if (m_pMenuState != nullptr) m_pMenuState->requestState(GameState_TileEditorState);
}
