#pragma once
// What the document and its parts need of the editor's GUI: tool buttons, brush values, the
// terrain helper, the asset property list and the overlay text. The editor interface implements
// it (EditorInterface).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ordwright {

class FileManager;

class Interface {
public:
    virtual ~Interface() = default;

    // The same as clicking the tool's button.
    virtual void selectTool(int tool) = 0;
    virtual void setBrushOpacity(float opacity) = 0;
    virtual void setBrushSize(float size) = 0;
    // The texture, height, blur, flatten, asset, grass and vertex-paint buttons.
    virtual void setTerrainToolsEnabled(bool enabled) = 0;
    virtual void showTerrainHelper(bool shown) = 0;
    virtual bool isTerrainHelperShown() const = 0;
    virtual void selectCornerEntry(int index) = 0;
    // The properties of the one selected asset, with the value under the current key shown.
    virtual void showAssetProperties(const std::map<std::string, std::uint32_t>& properties, const std::string& key) = 0;
    virtual void showPropertyValue(std::uint32_t value) = 0;
    virtual void clearColourGroups() = 0;
    virtual void selectAssetInList(const std::string& name) = 0;
    virtual void fillLibraries(const std::vector<std::string>& assets, const std::vector<std::string>& grass) = 0;
    // The caption of the overlay text ("InfoBox").
    virtual void setInfoText(const std::string& text) = 0;
    virtual FileManager& getFileManager() = 0;
};

}  // namespace ordwright
