#pragma once
// The editor's asset system (type 0): the asset types of the game's asset database (name,
// default colour map, local bounds) and the placed instances with their colour maps.
//
// The instances are drawn by the tile editor core's asset drawing, fed by placements().
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/CellRecords.h"
#include "editor/OrdwrightInterface.h"
#include "TileEditorCommon/PlacedAssetDrawing.h"

namespace ordwright {

// A placed asset's transform is in the editor's frame: its models stand along Y, so a new asset
// turns 90 degrees about X, and it scales by 0.25 (what the tile file keeps), which draws the
// game's meshes (four model units to a unit) at their own size. The game's meshes stand along Z;
// these map one frame to the other.
struct ModelFrame {
    static constexpr float kScale = 0.25f;
    // The 90 degree turn about X that stands an editor model up.
    static glm::quat standUp();
    // The mesh's rotation and scale for an editor transform's, and a mesh's box in the editor's frame.
    static glm::quat meshRotation(const glm::quat& editorRotation);
    static float meshScale(float editorScale) { return editorScale; }
    static Bounds editorBounds(const Bounds& meshBounds);
};

class OrdwrightAssetManager : public OrdwrightInterface {
public:
    using PathExpander = std::function<std::string(const std::string&)>;

    struct AssetType {
        PropertyMap defaultColours;
        Bounds bounds;
        // The database's identifier of the kind, which its renderable is drawn under.
        Uuid uuid;
    };

    OrdwrightAssetManager() = default;
    virtual ~OrdwrightAssetManager() = default;

    // Reads "assetSetList" and each set's "assetListRenderable"; bounds come from the asset's
    // collision mesh ("col"), in the editor's frame. Returns the number of types known afterwards.
    std::size_t load(const std::string& assetSetsPath, const std::string& materialsPath, const PathExpander& expand);
    void addAssetType(const std::string& name, AssetType type) { m_types[name] = std::move(type); }
    std::vector<std::string> getAssetNames() const;
    bool hasType(const std::string& name) const { return m_types.count(name) != 0; }

    // False when the name is unknown.
    bool createInstance(int id, const std::string& name, const glm::vec3& position, const glm::quat& rotation,
                        float scale, const PropertyMap& properties);
    PropertyMap getProperties(int id) const;
    PropertyMap getDefaultProperties(const std::string& name) const;
    Bounds getAssetBounds(const std::string& name) const;
    bool isSelected(int id) const;
    std::size_t instanceCount() const { return m_instances.size(); }
    // Every instance as the asset drawing takes it: its kind's uuid, placement and colours.
    std::vector<tilebuilder::PlacedAssetDrawing::Placement> placements() const;

    const std::string& getName(int id) override;
    Transform getTransform(int id) override;
    void setTransform(int id, const Transform& transform) override;
    void setProperty(int id, const std::string& key, std::uint32_t value) override;
    Bounds getBounds(int id) override;
    void select(int id) override;
    void deselect(int id) override;
    void remove(int id) override;
    int getSystemType() override { return AssetSystem; }

private:
    struct Instance {
        std::string name;
        Transform transform;
        PropertyMap properties;
        bool selected = false;
    };
    std::map<std::string, AssetType> m_types;
    std::map<int, Instance> m_instances;
    std::string m_empty;
};

// "#8a8378" or "8a8378" as a packed colour (red in the low byte, alpha 0xFF); white otherwise.
std::uint32_t packedColourFromHex(const std::string& text);

}  // namespace ordwright
