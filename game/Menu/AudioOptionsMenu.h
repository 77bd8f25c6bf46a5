#pragma once
// The options screen's "Audio" page: the master volume and one bar per audio group of the audio
// manager, each change applied and stored at once; Default asks before it resets them.
#include <vector>

#include "game/Menu/RestoreDialog.h"

class GameAudioManager;
namespace MyGUI {
class ScrollBar;
class Widget;
}  // namespace MyGUI

class AudioOptionsMenu {
public:
    // Without an audio manager the bars show nothing and change nothing.
    explicit AudioOptionsMenu(GameAudioManager* audio) : m_pAudio(audio) {}
    void initialize(MyGUI::Widget* parent);
    // Showing reads the volumes from the audio manager.
    void setVisible(bool visible);
    MyGUI::Widget* panel() const { return m_pMainPanel; }
    std::size_t rowCount() const { return m_groupItems.size(); }

    void onMasterVolumeChanged(MyGUI::ScrollBar* bar, std::size_t position);
    void onGroupVolumeChanged(MyGUI::ScrollBar* bar, std::size_t position);
    void onToggleRestoreDialog(MyGUI::Widget* sender);
    void onRestoreDefaults();

private:
    void addGroupRow();

    GameAudioManager* m_pAudio = nullptr;
    float m_fScale = 1.0f;
    MyGUI::Widget* m_pMainPanel = nullptr;
    RestoreDialog m_restoreDialog;
    MyGUI::ScrollBar* m_pMasterVolume = nullptr;
    MyGUI::Widget* m_pGroups = nullptr;
    std::vector<MyGUI::Widget*> m_groupItems;
};
