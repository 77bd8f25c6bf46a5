#pragma once
// Holds what the editor's GUI will show and edit until the GUI is built: the file manager, the
// tool settings' tool, the brush values, the terrain helper's state and the overlay text. Tool
// choices and brush values are written straight into the tool settings.
#include <memory>

#include "editor/FileManager.h"
#include "editor/Interface.h"

namespace ordwright {

class Terrain;

class StandInInterface : public Interface {
public:
    // The document whose tool settings the buttons would write; the tile folder of the dialogs.
    void initialize(Terrain* document, const std::string& tileFolder);

    void selectTool(int tool) override;
    void setBrushOpacity(float opacity) override;
    void setBrushSize(float size) override;
    void setTerrainToolsEnabled(bool enabled) override { m_bTerrainTools = enabled; }
    void showTerrainHelper(bool shown) override { m_bTerrainHelper = shown; }
    bool isTerrainHelperShown() const override { return m_bTerrainHelper; }
    void selectCornerEntry(int index) override { m_iCornerEntry = index; }
    void showAssetProperties(const std::map<std::string, std::uint32_t>& properties, const std::string& key) override;
    void showPropertyValue(std::uint32_t value) override { m_uShownValue = value; }
    void clearColourGroups() override { m_colourGroups.clear(); }
    void selectAssetInList(const std::string& name) override { m_selectedAsset = name; }
    void fillLibraries(const std::vector<std::string>& assets, const std::vector<std::string>& grass) override;
    void setInfoText(const std::string& text) override { m_infoText = text; }
    FileManager& getFileManager() override { return m_fileManager; }

    const std::string& infoText() const { return m_infoText; }
    bool terrainToolsEnabled() const { return m_bTerrainTools; }
    int cornerEntry() const { return m_iCornerEntry; }
    const std::vector<std::string>& assetLibrary() const { return m_assets; }

private:
    Terrain* m_pDocument = nullptr;
    FileManager m_fileManager;
    std::string m_infoText;
    bool m_bTerrainTools = false;
    bool m_bTerrainHelper = false;
    int m_iCornerEntry = 0;
    std::vector<std::string> m_colourGroups;
    std::uint32_t m_uShownValue = 0;
    std::string m_selectedAsset;
    std::vector<std::string> m_assets;
    std::vector<std::string> m_grass;
};

}  // namespace ordwright
