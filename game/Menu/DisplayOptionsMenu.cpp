/*
 * Drives a page of rows that each have a Decrease button, an Increase button and a Value text. A
 * click changes an index or mode held in the members and redraws its row; some handlers also write
 * to the settings store at once, while the others leave that to applyDisplay. onApply notes the
 * stored values, applies the new ones and starts a count-down that update must be called every
 * frame to run. The count-down ends in onKeepDisplay or onRevertDisplay. setVisible(true) reads
 * the members from the store again, so choices that were never applied are dropped.
 */
#include "game/Menu/DisplayOptionsMenu.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Menu/MenuWidgets.h"
#include "game/Settings/DisplayOptions.h"
#include "game/Settings/GameSettings.h"

namespace {
// False without a settings store, and value is then left as it was; callers that ignore the result
// go on with the member's present value.
bool readInt(const char* key, std::int32_t& value)
{
    return g_vorlixGameSettings != nullptr && g_vorlixGameSettings->getInt(key, value);
}

// Also marks the settings as changed; without a store the new value lives only in the member.
void storeInt(const char* key, std::int32_t value)
{
    if (g_vorlixGameSettings == nullptr) return;
    g_vorlixGameSettings->setInt(key, value);
    g_vorlixGameSettings->setChanged(true);
}

// The display-mode list's entry of the stored size; -1 when the size is not listed.
std::int32_t storedResolutionIndex()
{
    // Both sides have to be readable, since one alone cannot pick an entry of the list.
    std::int32_t width = 0, height = 0;
    if (g_vorlixDisplayOptions == nullptr || !readInt("Width", width) || !readInt("Height", height)) return -1;
    return g_vorlixDisplayOptions->findResolution(width, height);
}

std::int32_t resolutionCount() { return g_vorlixDisplayOptions != nullptr ? g_vorlixDisplayOptions->getResolutionCount() : 0; }

// A null sender matches no name. That is what lets the click handlers be called with nullptr to
// redraw a row without stepping it.
bool isButton(MyGUI::Widget* sender, const char* name) { return sender != nullptr && sender->getName() == name; }
}  // namespace

DisplayOptionsMenu::DisplayOptionsMenu()
{
    // Gives ten values, 45 at index 0 up to 90 at index 9. The setting "FOV" holds the index and
    // not the angle: a stored 1 means 50. Steps of 5 are exact in a float, so 90 itself is
    // reached.
    for (float fov = 45.0f; fov <= 90.0f; fov += 5.0f) m_fovValues.push_back(fov);
    const std::string folder = g_vorlixDirectoryManager != nullptr ? g_vorlixDirectoryManager->expandPath("$GAME_DATA/Gui/Language")
                                                                   : std::string();
    // With an error code the iterator's constructor does not throw for a missing folder but yields
    // an empty range, which leaves the language list empty.
    std::error_code error;
    if (!folder.empty())
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_directory(error)) m_languages.push_back(entry.path().filename().string());
    // Listings come in no fixed order here: by name, so the arrows always step alike.
    std::sort(m_languages.begin(), m_languages.end());
}

void DisplayOptionsMenu::initialize(MyGUI::Widget* parent)
{
    loadMenuLayout("DisplayOptions.layout", parent);
    m_pMainPanel = findMenuWidget(parent, "DisplayMainPanel");
    if (m_pMainPanel == nullptr) return;
    bindClick(findMenuWidget(m_pMainPanel, "Default"), this, &DisplayOptionsMenu::onToggleRestoreDialog);
    bindClick(findMenuWidget(m_pMainPanel, "Apply"), this, &DisplayOptionsMenu::onApply);
    // Ties each row's widget name to the member that keeps the widget and to its click handler. A
    // row the layout lacks leaves its member null, which setValue accepts.
    const struct {
        const char* name;
        MyGUI::Widget** row;
        void (DisplayOptionsMenu::*click)(MyGUI::Widget*);
    } rows[] = {
        {"FOV", &m_pFovRow, &DisplayOptionsMenu::onFovClick},
        {"DisplayMode", &m_pDisplayModeRow, &DisplayOptionsMenu::onDisplayModeClick},
        {"VehicleCameraMode", &m_pVehicleCameraModeRow, &DisplayOptionsMenu::onVehicleCameraModeClick},
        {"Resolution", &m_pResolutionRow, &DisplayOptionsMenu::onResolutionClick},
        {"VSync", &m_pVSyncRow, &DisplayOptionsMenu::onVerticalSyncClick},
        {"Language", &m_pLanguageRow, &DisplayOptionsMenu::onLanguageClick},
    };
    for (const auto& row : rows) {
        *row.row = findMenuWidget(m_pMainPanel, row.name);
        if (*row.row == nullptr) continue;
        // Both buttons share one handler, which tells them apart by the sender's name; the names
        // in the layout and in the handlers must therefore agree.
        bindClick((*row.row)->findWidget("Decrease"), this, row.click);
        bindClick((*row.row)->findWidget("Increase"), this, row.click);
    }
    // Without a language folder there is nothing to step through.
    if (m_languages.empty() && m_pLanguageRow != nullptr)
        for (const char* button : {"Decrease", "Increase"})
            if (MyGUI::Widget* widget = m_pLanguageRow->findWidget(button)) widget->setEnabled(false);

    const float scale = rootGuiScale(parent);
    m_restoreDialog.build("MENU_YN_MESSAGE_RESTORE_DISPLAY", [this] { onRestoreDefaults(); }, scale);
    // The last argument is the answer "No": it takes the same way back as a count-down that runs
    // out.
    m_acceptDialog.build("MENU_YN_MESSAGE_ACCEPT_DISPLAY", [this] { onKeepDisplay(); }, scale, [this] { onRevertDisplay(); });
    m_pMainPanel->setVisible(false);
    // Fills the members before the page is first shown. Of the rows only the resolution gets its
    // text here; the others get theirs in setVisible(true).
    readInt("FOV", m_iFovIndex);
    readInt("VerticalSync", m_iVerticalSync);
    readStoredDisplay();
    showResolution();
}

void DisplayOptionsMenu::readStoredDisplay()
{
    m_iDisplayMode = DisplayOptions::getDisplayMode();
    m_iVehicleCameraMode = DisplayOptions::getVehicleCameraMode();
    m_iResolutionIndex = storedResolutionIndex();
}

void DisplayOptionsMenu::setVisible(bool show)
{
    if (m_pMainPanel == nullptr) return;
    m_pMainPanel->setVisible(show);
    if (!show) return;
    // Everything is read again on each opening, because the members may hold steps that were never
    // applied.
    readInt("FOV", m_iFovIndex);
    readInt("VerticalSync", m_iVerticalSync);
    std::string language;
    if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->getString("Language", language);
    readStoredDisplay();
    showFov();
    const auto found = std::find(m_languages.begin(), m_languages.end(), language);
    // A stored language without a folder leaves the index alone. On a fresh page that is 0, so the
    // first language by name is shown, and storeLanguage below then writes it as the setting.
    if (found != m_languages.end()) m_iLanguageIndex = static_cast<std::int32_t>(found - m_languages.begin());
    if (!m_languages.empty()) setValue(m_pLanguageRow, m_languages[static_cast<std::size_t>(m_iLanguageIndex)], false);
    showResolution();
    showDisplayMode();
    showVehicleCameraMode();
    showVerticalSync();
    storeLanguage();
}

// Looks the row up by name and its "Value" child inside it; a missing widget, or one that is not a
// text box, gives an empty string.
std::string DisplayOptionsMenu::valueText(const std::string& row) const
{
    MyGUI::Widget* widget = m_pMainPanel != nullptr ? m_pMainPanel->findWidget(row) : nullptr;
    widget = widget != nullptr ? widget->findWidget("Value") : nullptr;
    auto* text = widget != nullptr ? widget->castType<MyGUI::TextBox>(false) : nullptr;
    return text != nullptr ? text->getCaption().asUTF8() : std::string();
}

// replaceTags is for texts holding #{...} tags, which MyGUI swaps for the words of the current
// language. Numbers, sizes and folder names are set as they are.
void DisplayOptionsMenu::setValue(MyGUI::Widget* row, const std::string& text, bool replaceTags)
{
    MyGUI::Widget* widget = row != nullptr ? row->findWidget("Value") : nullptr;
    auto* value = widget != nullptr ? widget->castType<MyGUI::TextBox>(false) : nullptr;
    if (value == nullptr) return;
    if (replaceTags)
        value->setCaptionWithReplacing(text);
    else
        value->setCaption(text);
}

void DisplayOptionsMenu::showFov()
{
    // A stored index outside the list would read past it.
    m_iFovIndex = std::clamp<std::int32_t>(m_iFovIndex, 0, static_cast<std::int32_t>(m_fovValues.size()) - 1);
    std::ostringstream text;
    text << m_fovValues[static_cast<std::size_t>(m_iFovIndex)];
    setValue(m_pFovRow, text.str(), false);
}

void DisplayOptionsMenu::showResolution()
{
    // Index -1 stands for a stored size that is not in the list; the row is blanked rather than
    // left showing an older size.
    if (m_iResolutionIndex < 0 || g_vorlixDisplayOptions == nullptr || m_iResolutionIndex >= resolutionCount()) {
        setValue(m_pResolutionRow, "", false);
        return;
    }
    setValue(m_pResolutionRow, g_vorlixDisplayOptions->getResolutionText(m_iResolutionIndex), false);
}

void DisplayOptionsMenu::showDisplayMode() { setValue(m_pDisplayModeRow, DisplayOptions::getDisplayModeName(m_iDisplayMode), true); }

void DisplayOptionsMenu::showVehicleCameraMode()
{
    setValue(m_pVehicleCameraModeRow, DisplayOptions::getVehicleCameraModeName(m_iVehicleCameraMode), true);
}

void DisplayOptionsMenu::showVerticalSync()
{
    // Any stored value other than 1 reads as off.
    setValue(m_pVSyncRow, m_iVerticalSync == 1 ? "#{MENU_OPTION_ON}" : "#{MENU_OPTION_OFF}", true);
}

void DisplayOptionsMenu::storeLanguage()
{
    if (m_languages.empty() || g_vorlixGameSettings == nullptr) return;
    const std::string& chosen = m_languages[static_cast<std::size_t>(m_iLanguageIndex)];
    std::string stored;
    g_vorlixGameSettings->getString("Language", stored);
    // The page calls this on each opening too; without this test merely opening it would mark the
    // settings as changed.
    if (stored == chosen) return;
    g_vorlixGameSettings->setString("Language", chosen);
    g_vorlixGameSettings->setChanged(true);
}

void DisplayOptionsMenu::onFovClick(MyGUI::Widget* sender)
{
    const auto last = static_cast<std::int32_t>(m_fovValues.size()) - 1;
    // Stops at both ends instead of wrapping: at index 9 Increase changes nothing, and the same
    // value is drawn and stored again.
    if (isButton(sender, "Decrease") && m_iFovIndex > 0) --m_iFovIndex;
    if (isButton(sender, "Increase") && m_iFovIndex < last) ++m_iFovIndex;
    showFov();
    storeInt("FOV", m_iFovIndex);
}

void DisplayOptionsMenu::onDisplayModeClick(MyGUI::Widget* sender)
{
    // The modes run from 1 to 3, not from 0. The step is only shown here; applyDisplay passes it
    // on.
    if (isButton(sender, "Decrease") && m_iDisplayMode > 1) --m_iDisplayMode;
    if (isButton(sender, "Increase") && m_iDisplayMode < 3) ++m_iDisplayMode;
    showDisplayMode();
}

void DisplayOptionsMenu::onVehicleCameraModeClick(MyGUI::Widget* sender)
{
    if (isButton(sender, "Decrease") && m_iVehicleCameraMode > 1) --m_iVehicleCameraMode;
    if (isButton(sender, "Increase") && m_iVehicleCameraMode < 3) ++m_iVehicleCameraMode;
    showVehicleCameraMode();
}

void DisplayOptionsMenu::onResolutionClick(MyGUI::Widget* sender)
{
    // From -1, an unlisted size, Decrease does nothing and Increase goes to entry 0. With an empty
    // list the upper limit is -1, so the index stays at -1.
    if (isButton(sender, "Decrease") && m_iResolutionIndex > 0) --m_iResolutionIndex;
    if (isButton(sender, "Increase") && m_iResolutionIndex < resolutionCount() - 1) ++m_iResolutionIndex;
    if (m_iResolutionIndex != -1) showResolution();
}

void DisplayOptionsMenu::onVerticalSyncClick(MyGUI::Widget* sender)
{
    // Decrease only turns off and Increase only turns on; a click that would change nothing
    // returns before the store is touched. A null sender falls through to redraw and store the
    // present value, while any other widget is ignored.
    if (isButton(sender, "Decrease")) {
        if (m_iVerticalSync != 1) return;
        m_iVerticalSync = 0;
    } else if (isButton(sender, "Increase")) {
        if (m_iVerticalSync != 0) return;
        m_iVerticalSync = 1;
    } else if (sender != nullptr) {
        return;
    }
    showVerticalSync();
    storeInt("VerticalSync", m_iVerticalSync);
}

void DisplayOptionsMenu::onLanguageClick(MyGUI::Widget* sender)
{
    if (m_languages.empty()) return;
    const auto count = static_cast<std::int32_t>(m_languages.size());
    // Wraps at both ends. Adding count first keeps the left side from going negative: with four
    // languages, index 0 steps down to (0 + 4 - 1) % 4 = 3, and index 3 steps up to 4 % 4 = 0.
    if (isButton(sender, "Decrease")) m_iLanguageIndex = (m_iLanguageIndex + count - 1) % count;
    if (isButton(sender, "Increase")) m_iLanguageIndex = (m_iLanguageIndex + 1) % count;
    // The application sees the changed setting next frame and rebuilds the screens in it.
    storeLanguage();
}

void DisplayOptionsMenu::applyDisplay()
{
    // A negative index has no list entry to set, so the size is left alone while the two modes are
    // still set. apply comes last, once all the choices have been handed over.
    if (g_vorlixDisplayOptions != nullptr && m_iResolutionIndex >= 0) g_vorlixDisplayOptions->setResolution(m_iResolutionIndex);
    DisplayOptions::setDisplayMode(m_iDisplayMode);
    DisplayOptions::setVehicleCameraMode(m_iVehicleCameraMode);
    if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->setChanged(true);
    if (g_vorlixDisplayOptions != nullptr) g_vorlixDisplayOptions->apply();
}

void DisplayOptionsMenu::onApply(MyGUI::Widget*)
{
    m_bAcceptPending = true;
    m_fAcceptSecondsLeft = kAcceptSeconds;
    // The way back has to be read before applyDisplay replaces these values. It comes from the
    // store and not from the members, which already hold the player's new choices.
    m_iPreviousResolutionIndex = storedResolutionIndex();
    m_iPreviousDisplayMode = DisplayOptions::getDisplayMode();
    m_iPreviousVehicleCameraMode = DisplayOptions::getVehicleCameraMode();
    applyDisplay();
    m_acceptDialog.show();
}

void DisplayOptionsMenu::update(float dt)
{
    if (!m_bAcceptPending) return;
    // Shown again in every frame of the count-down, so the question stays up until it is answered
    // or time runs out.
    m_acceptDialog.show();
    // A long frame (a load, a hitch) must not eat the player's time to answer.
    if (dt > 0.5f) dt = 0.0f;
    m_fAcceptSecondsLeft -= dt;
    if (m_fAcceptSecondsLeft <= 0.0f) {
        onRevertDisplay();
        return;
    }
    // Whole seconds, rounded down: 15.98 left reads as 15, and the last second reads as 0.
    m_acceptDialog.setMessage("#{MENU_YN_MESSAGE_ACCEPT_DISPLAY} " +
                              std::to_string(static_cast<int>(std::floor(m_fAcceptSecondsLeft))));
}

// Reached from the dialog's "No" and from the end of the count-down. The old values go back into
// the members first, because applyDisplay works from those, and then the three rows are redrawn to
// match.
void DisplayOptionsMenu::onRevertDisplay()
{
    m_acceptDialog.hide();
    m_iResolutionIndex = m_iPreviousResolutionIndex;
    m_iDisplayMode = m_iPreviousDisplayMode;
    m_iVehicleCameraMode = m_iPreviousVehicleCameraMode;
    applyDisplay();
    showResolution();
    showDisplayMode();
    showVehicleCameraMode();
    m_bAcceptPending = false;
}

void DisplayOptionsMenu::onKeepDisplay()
{
    m_acceptDialog.hide();
    m_bAcceptPending = false;
}

void DisplayOptionsMenu::onRestoreDefaults()
{
    m_restoreDialog.hide();
    // The default size and the default settings go in first; the members are then read back from
    // the store, so the rows and the apply below work with the defaults.
    if (g_vorlixDisplayOptions != nullptr) g_vorlixDisplayOptions->chooseDefaultResolution();
    if (g_vorlixGameSettings != nullptr) {
        g_vorlixGameSettings->setDefaults(GameSettings::Display);
        g_vorlixGameSettings->setChanged(true);
    }
    // The default size just stored, so the Apply below keeps it rather than the size in use.
    m_iResolutionIndex = storedResolutionIndex();
    readInt("FOV", m_iFovIndex);
    readInt("VerticalSync", m_iVerticalSync);
    readInt("DisplayMode", m_iDisplayMode);
    readInt("VehicleCameraMode", m_iVehicleCameraMode);
    // With nullptr this clamps, redraws and stores the index without stepping it;
    // onVerticalSyncClick below is used the same way.
    onFovClick(nullptr);
    showResolution();
    showDisplayMode();
    onVerticalSyncClick(nullptr);
    showVehicleCameraMode();
    onApply(nullptr);
    // onApply has just opened the keep-or-revert question. Defaults are meant to stand without it,
    // so the dialog is closed and the count-down ended before update can revert them.
    m_acceptDialog.hide();
    m_bAcceptPending = false;
}

void DisplayOptionsMenu::onToggleRestoreDialog(MyGUI::Widget*) { m_restoreDialog.toggle(); }
