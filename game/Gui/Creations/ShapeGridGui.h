#pragma once
// The parts list of the creation screens: an item box with one cell per kind of block or part,
// its inventory icon, a colour for its category and how many the creation holds, the part's
// title as tool tip. It also counts the parts of the bodies on a lift. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"
#include "game/Gui/Creations/CreationGrid.h"

class RigidBody;
class ShapeManager;

class ShapeGridGui : public CreationGrid {
public:
    using PartCounts = std::map<Uuid, std::int32_t>;
    struct ShapeData {
        Uuid uuid;
        std::int32_t count = 0;
    };
    struct IconSet {
        std::string resource;
        std::string group;
    };

    ~ShapeGridGui() override;

    void initialize(const GuiScale& scale, MyGUI::ItemBox* itemBox, MyGUI::ScrollBar* scrollBar);
    void setShapes(const PartCounts& counts);
    void clear();
    // Blocks count their cells, other parts one each, a joint once although both its ends hold it.
    static void countShapes(const std::set<std::shared_ptr<RigidBody>>& bodies, PartCounts& counts);
    // "#RRGGBB" of the shape's category, from its flag word (0 for a shape the database lacks).
    static std::string getShapeColour(const Uuid& uuid, const ShapeManager* shapes);
    static std::string shapeColourFor(std::uint32_t flags, bool nilUuid);
    // The cells in the order setShapes adds them: blocks, then parts of the 0x0FFFFFE0 kinds,
    // then the rest, each group in uuid order.
    static std::vector<ShapeData> orderedShapes(const PartCounts& counts, const ShapeManager* shapes);
    static IconSet iconSetFor(std::int32_t source);
};
