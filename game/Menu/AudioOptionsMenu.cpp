/*
 * Links the volumes of an audio manager to scroll bars that count in hundredths. initialize()
 * loads the layout and adds one row per group, setVisible(true) copies the volumes into the bars
 * and tags each row with its group's name, and from then on the bar handlers pass changes straight
 * to the audio manager. The name kept in a row's "Name" widget is what ties a bar to its group, so
 * the page must have been shown once before a group change or a reset can find its group.
 */
#include "game/Menu/AudioOptionsMenu.h"

#include "game/Gui/FontHeights.h"
#include "game/Menu/MenuWidgets.h"
#include "game/Services/GameAudioManager.h"
#include "game/Settings/GameSettings.h"

void AudioOptionsMenu::initialize(MyGUI::Widget* parent)
{
    // Drops the pointers to the rows of an earlier build; addGroupRow() also derives the next
    // row's place from this list's size.
    m_groupItems.clear();
    loadMenuLayout("AudioOptions.layout", parent);
    m_pMainPanel = findMenuWidget(parent, "AudioMainPanel");
    m_fScale = rootGuiScale(parent);
    m_pMasterVolume = findMenuWidgetAs<MyGUI::ScrollBar>(m_pMainPanel, "MasterVolume");
    if (m_pMasterVolume != nullptr) m_pMasterVolume->eventScrollChangePosition += MyGUI::newDelegate(this, &AudioOptionsMenu::onMasterVolumeChanged);
    bindClick(findMenuWidget(m_pMainPanel, "Default"), this, &AudioOptionsMenu::onToggleRestoreDialog);
    m_pGroups = findMenuWidget(m_pMainPanel, "AudioGroups");
    if (m_pAudio != nullptr)
        for (std::size_t i = 0; i < m_pAudio->getAudioGroups().size(); ++i) addGroupRow();
    m_restoreDialog.build("MENU_YN_MESSAGE_RESTORE_AUDIO", [this] { onRestoreDefaults(); }, m_fScale);
    if (m_pMainPanel != nullptr) m_pMainPanel->setVisible(false);
}

void AudioOptionsMenu::addGroupRow()
{
    // Without the group panel the list keeps its size, which is how setVisible() notices that no
    // row was added.
    if (m_pGroups == nullptr) return;
    const int height = static_cast<int>(m_fScale * 40.0f);
    // The list's size serves as the row's index: at scale 1.5 a row is 60 high, so the third one
    // starts at 120.
    MyGUI::Widget* item = m_pGroups->createWidget<MyGUI::Widget>(
        "PanelEmpty", MyGUI::IntCoord(0, static_cast<int>(m_groupItems.size()) * height, m_pGroups->getWidth(), height),
        MyGUI::Align::HStretch | MyGUI::Align::Top);
    loadMenuLayout("AudioGroup.layout", item);
    if (MyGUI::Widget* row = item->getChildCount() > 0 ? item->getChildAt(0) : nullptr) row->setCoord(0, 0, item->getWidth(), height);
    if (auto* bar = findMenuWidgetAs<MyGUI::ScrollBar>(item, "Volume"))
        bar->eventScrollChangePosition += MyGUI::newDelegate(this, &AudioOptionsMenu::onGroupVolumeChanged);
    applyFontNames(item, m_fScale);
    m_groupItems.push_back(item);
}

void AudioOptionsMenu::setVisible(bool visible)
{
    if (m_pMainPanel != nullptr) m_pMainPanel->setVisible(visible);
    if (!visible || m_pAudio == nullptr) return;
    // The cast drops the fraction, so a volume of 0.456 shows as position 45.
    if (m_pMasterVolume != nullptr) m_pMasterVolume->setScrollPosition(static_cast<std::size_t>(m_pAudio->getMasterVolume() * 100.0f));
    const auto groups = m_pAudio->getAudioGroups();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (m_groupItems.size() < i + 1) addGroupRow();
        // Still too few rows means addGroupRow() had no panel to build in; stopping here keeps the
        // index below in range.
        if (m_groupItems.size() < i + 1) break;
        MyGUI::Widget* item = m_groupItems[i];
        if (auto* name = item->findWidget("Name") ? item->findWidget("Name")->castType<MyGUI::TextBox>(false) : nullptr) {
            const std::string& tag = groups[i].localizationTag;
            // The audio database names bare tags; a caption already in brackets is kept.
            name->setCaptionWithReplacing(tag.rfind("#{", 0) == 0 ? tag : "#{" + tag + "}");
            name->setUserString("group", groups[i].name);
        }
        if (auto* bar = item->findWidget("Volume") ? item->findWidget("Volume")->castType<MyGUI::ScrollBar>(false) : nullptr)
            bar->setScrollPosition(static_cast<std::size_t>(groups[i].volume * 100.0f));
    }
}

void AudioOptionsMenu::onMasterVolumeChanged(MyGUI::ScrollBar*, std::size_t position)
{
    if (m_pAudio != nullptr) m_pAudio->setMasterVolume(static_cast<float>(position) * 0.01f);
}

void AudioOptionsMenu::onGroupVolumeChanged(MyGUI::ScrollBar* bar, std::size_t position)
{
    if (m_pAudio == nullptr || bar == nullptr || bar->getParent() == nullptr) return;
    // The bar does not know its group; the name comes from the "Name" widget under the same
    // parent.
    MyGUI::Widget* name = bar->getParent()->findWidget("Name");
    if (name != nullptr) m_pAudio->setGroupVolume(name->getUserString("group"), static_cast<float>(position) * 0.01f);
}

void AudioOptionsMenu::onToggleRestoreDialog(MyGUI::Widget*) { m_restoreDialog.toggle(); }

void AudioOptionsMenu::onRestoreDefaults()
{
    if (g_vorlixGameSettings == nullptr || m_pAudio == nullptr) return;
    // The settings must hold the defaults before they are read back below; setVisible() then moves
    // the bars to the result.
    g_vorlixGameSettings->setDefaults(GameSettings::Audio);
    float value = 1.0f;
    if (g_vorlixGameSettings->getFloat("MasterVolume", value)) m_pAudio->setMasterVolume(value);
    for (MyGUI::Widget* item : m_groupItems) {
        MyGUI::Widget* name = item->findWidget("Name");
        if (name == nullptr) continue;
        const std::string group = name->getUserString("group");
        // A group the reset has no value for keeps its volume.
        if (g_vorlixGameSettings->getFloat(group + "Volume", value)) m_pAudio->setGroupVolume(group, value);
    }
    setVisible(true);
}
