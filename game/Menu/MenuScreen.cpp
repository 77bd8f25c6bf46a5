/*
 * Keeps a screen's panel, its visibility flag and its menu button's pressed look in step.
 */
#include "game/Menu/MenuScreen.h"

#include <MyGUI.h>

void MenuScreen::setVisible(bool visible)
{
    if (m_pPanel != nullptr) m_pPanel->setVisible(visible);
    m_bVisible = visible;
    if (m_pMenuButton != nullptr) m_pMenuButton->setStateSelected(visible);
}

bool MenuScreen::isVisible()
{
    // The panel's actual state overrides the stored flag.
    if (m_pPanel != nullptr) m_bVisible = m_pPanel->getVisible();
    return m_bVisible;
}
