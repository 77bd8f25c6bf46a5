/*
 * Fills and draws the parts list. Counts arrive as a map from uuid to number, are ordered by
 * category and stored in the item box as ShapeData, and the delegates set in initialize read that
 * data back when MyGUI asks for a cell or a tool tip. Colour and order both come from the shape's
 * flag word, tested with the same masks in the same priority, so a change to one has to be made in
 * the other. Until an item box is attached, filling and clearing do nothing.
 */
#include "game/Gui/Creations/ShapeGridGui.h"

#include <MyGUI.h>

#include "game/Gui/Creations/CreationWidgets.h"

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/Gui/FontHeights.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/ToolTipGui.h"
#include "game/Gui/Creations/ScrollBarFit.h"

namespace {

constexpr std::uint32_t kBlockBit = 0x8;
constexpr std::uint32_t kPartKindsMask = 0x0FFFFFE0;
constexpr std::uint32_t kSimpleShapeMask = 0x1E7;
// Cell size before GUI scaling; the coordinate delegate multiplies it by the scale.
constexpr int kShapeCellWidth = 102;
constexpr int kShapeCellHeight = 130;

std::uint32_t shapeFlagsOf(const Uuid& uuid, const ShapeManager* shapes)
{
    // A missing manager and an unknown uuid both give 0, which puts the shape in the last group.
    const ShapeEntry* entry = shapes != nullptr ? shapes->findShapeEntry(uuid) : nullptr;
    return entry != nullptr ? entry->m_flags : 0;
}

}  // namespace

ShapeGridGui::~ShapeGridGui() = default;

std::string ShapeGridGui::shapeColourFor(std::uint32_t flags, bool nilUuid)
{
    // The first match wins, so flags 0x28 count as a block although bit 5 also lies in the parts
    // mask.
    if (flags & kBlockBit) return "#69A6D7";
    if (flags & kPartKindsMask) return "#CA5D1F";
    // The parts mask has already claimed bits 5 to 8, so only bits 0 to 2 of this mask can still
    // decide here.
    if (flags & kSimpleShapeMask) return "#6BA23B";
    if (nilUuid) return "#5A5A5A";
    return "#FFD504";
}

std::string ShapeGridGui::getShapeColour(const Uuid& uuid, const ShapeManager* shapes)
{
    return shapeColourFor(shapeFlagsOf(uuid, shapes), uuid.isNil());
}

ShapeGridGui::IconSet ShapeGridGui::iconSetFor(std::int32_t source)
{
    // Source 1 alone selects the survival icons; every other value, including the 0 passed for an
    // unknown shape, gets the default set.
    if (source == 1) return {"ItemIconsSetSurvival0", "ItemIconsSurvival"};
    return {"ItemIconsSet0", "ItemIcons"};
}

std::vector<ShapeGridGui::ShapeData> ShapeGridGui::orderedShapes(const PartCounts& counts, const ShapeManager* shapes)
{
    std::vector<ShapeData> ordered;
    // Each call walks the whole map, which is sorted by uuid, and that gives the order inside a
    // group. The three conditions exclude each other and together cover every flag word, so each
    // uuid is added exactly once.
    const auto group = [&](auto&& belongs) {
        for (const auto& [uuid, count] : counts)
            if (belongs(shapeFlagsOf(uuid, shapes))) ordered.push_back({uuid, count});
    };
    group([](std::uint32_t f) { return (f & kBlockBit) != 0; });
    group([](std::uint32_t f) { return (f & kBlockBit) == 0 && (f & kPartKindsMask) != 0; });
    group([](std::uint32_t f) { return (f & kBlockBit) == 0 && (f & kPartKindsMask) == 0; });
    return ordered;
}

void ShapeGridGui::countShapes(const std::set<std::shared_ptr<RigidBody>>& bodies, PartCounts& counts)
{
    // Keyed by joint id: emplace ignores an id it already holds, so a joint met again from its
    // other end is not counted twice. The joints are added only after all bodies have been walked.
    std::map<std::int32_t, Uuid> joints;
    for (const auto& body : bodies) {
        if (!body) continue;
        const std::vector<RigidBody::ShapePtr> children = body->getShapes();
        for (const auto& child : children) {
            if (!child || !child->getShape()) continue;
            const Shape& shape = *child->getShape();
            std::int32_t amount = 1;
            if (shape.getShapeType() == ShapeType_Block) {
                const Vec3i size = shape.getCellBox().size;
                // A block of 2 x 3 x 4 cells counts as 24.
                amount = size.x * size.y * size.z;
            }
            // Amounts are added to what the map already holds; a caller wanting a fresh count
            // passes an empty one.
            counts[shape.getUuid()] += amount;
            std::set<std::shared_ptr<NetObj>> attached;
            child->collectJoints(attached, false);
            for (const auto& object : attached)
                if (const auto joint = std::dynamic_pointer_cast<Joint>(object))
                    joints.emplace(joint->getId(), joint->getShapeUuid());
        }
    }
    for (const auto& [id, uuid] : joints) counts[uuid] += 1;
}

void ShapeGridGui::initialize(const GuiScale& scale, MyGUI::ItemBox* itemBox, MyGUI::ScrollBar* scrollBar)
{
    attach(scale, itemBox, scrollBar);
    if (itemBox == nullptr) return;
    // This delegate and the ones for creating and placing cells capture this, so the grid has to
    // outlive their use by the item box.
    itemBox->requestDrawItem = lambdaDelegate([this](MyGUI::ItemBox* box, MyGUI::Widget* cell,
                                                        const MyGUI::IBDrawItemInfo& info) {
        // The type asked for must be the one setShapes stores; with false a mismatch gives null
        // instead of an exception.
        const ShapeData* data = box->getItemDataAt<ShapeData>(info.index, false);
        if (data == nullptr) return;
        if (MyGUI::Widget* type = cell->findWidget("ItemType"))
            type->setColour(MyGUI::Colour::parse(getShapeColour(data->uuid, g_vorlixShapeManager)));
        if (auto* icon = cell->findWidget("ItemIcon") != nullptr ? cell->findWidget("ItemIcon")->castType<MyGUI::ImageBox>(false) : nullptr) {
            const ShapeEntry* entry = g_vorlixShapeManager != nullptr ? g_vorlixShapeManager->findShapeEntry(data->uuid) : nullptr;
            const IconSet set = iconSetFor(entry != nullptr ? entry->m_source : 0);
            // For a ShapeSource_BlockMod entry only the item name is set, and the icon's resource
            // and group stay as the cell has them.
            if (entry == nullptr || entry->m_source != ShapeSource_BlockMod) {
                icon->setItemResource(set.resource);
                icon->setItemGroup(set.group);
            }
            icon->setItemName(data->uuid.toString());
        }
        if (MyGUI::Widget* count = cell->findWidget("Count"))
            count->castType<MyGUI::TextBox>()->setCaption(std::to_string(std::uint32_t(data->count)));
    });
    itemBox->requestCreateWidgetItem = lambdaDelegate([this](MyGUI::ItemBox*, MyGUI::Widget* cell) {
        loadCellLayout("ImportShapeItem.layout", cell);
        // MyGUI sends the wheel event to the widget under the pointer, so every direct child needs
        // its own handler as well as the client area below.
        for (std::size_t i = 0; i < cell->getChildCount(); ++i)
            cell->getChildAt(i)->eventMouseWheel += lambdaDelegate([this](MyGUI::Widget*, int) { m_bSliderSync = true; });
        // The box creates cells on demand, so font scaling has to run for each new cell.
        applyFontNames(cell, m_scale.y);
    });
    itemBox->requestCoordItem = lambdaDelegate([this](MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool) {
        // updateScrollBar calls this delegate too, so layout and scroll range use the same cell
        // size. A scale of 1.5 gives 153 by 195; fractions are cut off.
        coord = MyGUI::IntCoord(0, 0, int(m_scale.x * kShapeCellWidth), int(m_scale.y * kShapeCellHeight));
    });
    if (itemBox->getClientWidget() != nullptr)
        itemBox->getClientWidget()->eventMouseWheel += lambdaDelegate([this](MyGUI::Widget*, int) { m_bSliderSync = true; });
    itemBox->eventToolTip += lambdaDelegate([](MyGUI::Widget* sender, const MyGUI::ToolTipInfo& info) {
        if (g_vorlixGuiManager == nullptr || !g_vorlixGuiManager->getToolTipGui()) return;
        auto* box = sender->castType<MyGUI::ItemBox>(false);
        if (info.type != MyGUI::ToolTipInfo::Show) {
            g_vorlixGuiManager->getToolTipGui()->show(ToolTipGui::Hide, "", info.point.left, info.point.top);
            return;
        }
        // This also covers a pointer over no item, for which MyGUI passes an index beyond any
        // count.
        if (box == nullptr || info.index >= box->getItemCount()) return;
        const ShapeData* data = box->getItemDataAt<ShapeData>(info.index, false);
        if (data == nullptr) return;
        const ShapeEntry* entry = g_vorlixShapeManager != nullptr ? g_vorlixShapeManager->findShapeEntry(data->uuid) : nullptr;
        const std::string title = entry != nullptr ? data->uuid.toString() : "#{TOOL_TIP_IE_BLOCK_NOT_FOUND}";
        g_vorlixGuiManager->getToolTipGui()->show(ToolTipGui::Show, " " + title + " ", info.point.left, info.point.top);
    });
}

void ShapeGridGui::setShapes(const PartCounts& counts)
{
    if (m_pItemBox == nullptr) return;
    m_pItemBox->removeAllItems();
    for (const ShapeData& data : orderedShapes(counts, g_vorlixShapeManager)) m_pItemBox->addItem(data, true);
    // Comes last because the fit depends on the final number of items.
    fitScrollBar();
}

void ShapeGridGui::clear()
{
    if (m_pItemBox != nullptr) m_pItemBox->removeAllItems();
}
