/*
 * Turns the user's clicks, slider moves and typed text into values in the document's tool
 * settings, and shows those values back in the widgets. A MyGUI handler finds out which widget
 * sent the event and passes an index or a text to a choose, set or accept method, which checks it,
 * writes the setting and refreshes the widgets. Callers without widgets use the same methods, so
 * each widget pointer may be null and is tested before use. The libraries, the info text and the
 * terrain tool state are also kept as members, so widgets created later can be filled from them.
 */
#include "editor/EditorInterface.h"

#include <MyGUI.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "editor/Brush.h"
#include "editor/KeyBindingTable.h"
#include "editor/Terrain.h"
#include "editor/TerrainEntities.h"
#include "editor/ToolSettings.h"

namespace ordwright {

namespace {

// The position in this table plus one is the tool number: "HeightTool" at index 1 is tool 2. The
// order therefore has to agree with the tool constants used in showToolWindows and
// setTerrainToolsEnabled.
constexpr const char* kToolButtons[EditorInterface::kToolCount] = {
    "TextureTool", "HeightTool", "BlurHeightTool", "FlattenTool", "AssetTool",      "SelectTool",
    "TranslateTool", "RotateTool", "ScaleTool",  "GrassTool",   "VertexPaintTool"};
// Same order as the cases of brushInstance, since the index of the clicked button picks the brush
// there.
constexpr const char* kBrushButtons[EditorInterface::kBrushCount] = {"LinearBrush", "SmoothBrush", "RoundedBrush",
                                                                    "SharpBrush",  "SolidBrush",  "GaussBrush"};
// Names in the order of the ToolWindow enumerators below, which index the array filled from this
// table. A new window needs an entry at the same position in both, and a larger array and loop
// bound.
constexpr const char* kToolWindows[6] = {"BrushWindow", "TextureWindow", "ColorWindow",
                                         "ColorGroupWindow", "AssetLibrary", "GrassLibrary"};
enum ToolWindow { BrushWindow, TextureWindow, ColorWindow, ColorGroupWindow, AssetLibrary, GrassLibrary };

// The default case answers for index 5 and for anything out of range, so the caller checks the
// range first, as chooseBrush does.
const Brush* brushInstance(int index)
{
    switch (index) {
    case 0: return &LinearBrush::instance();
    case 1: return &SmoothBrush::instance();
    case 2: return &RoundedBrush::instance();
    case 3: return &SharpBrush::instance();
    case 4: return &SolidBrush::instance();
    default: return &GaussBrush::instance();
    }
}

// Finds which widget of a bound array sent an event, or -1. Entries that were never bound are
// skipped, so a null sender cannot match an empty place.
template <typename T>
int indexIn(T* const* widgets, int count, const MyGUI::Widget* sender)
{
    for (int i = 0; i < count; ++i) {
        if (widgets[i] != nullptr && widgets[i] == sender)
            return i;
    }
    return -1;
}

// Accepts null so that the value-keeping methods run the same way with and without widgets.
void setCaption(MyGUI::TextBox* widget, const std::string& text)
{
    if (widget != nullptr)
        widget->setCaption(text);
}

void setVisible(MyGUI::Widget* widget, bool visible)
{
    if (widget != nullptr)
        widget->setVisible(visible);
}

}  // namespace

// The document is given a pointer to the file manager held inside this object, so this object must
// stay where it is for as long as the document uses that pointer. A null document is accepted: the
// methods below then skip the tool settings.
void EditorInterface::initialize(Terrain* document, const std::string& tileFolder, const std::string& blueprintFolder)
{
    m_pDocument = document;
    m_fileManager.setDocument(document);
    m_fileManager.setFolder(tileFolder);
    m_blueprintFolder = blueprintFolder;
    if (document != nullptr)
        document->setFileManager(&m_fileManager);
}

// Searches each root of the layout in turn, with all its children, and the first match wins. With
// no layout loaded the list is empty and the answer is null, which is how all bindings come out
// null.
MyGUI::Widget* EditorInterface::findWidget(const std::string& name) const
{
    for (MyGUI::Widget* root : m_editorWidgets) {
        if (MyGUI::Widget* found = root->findWidget(name))
            return found;
    }
    return nullptr;
}

MyGUI::Widget* EditorInterface::findPopupWidget(const std::string& name) const
{
    for (MyGUI::Widget* root : m_popupWidgets) {
        if (MyGUI::Widget* found = root->findWidget(name))
            return found;
    }
    return nullptr;
}

// Does nothing without a GUI or when the editor layout is already loaded, so a second call cannot
// bind the handlers twice.
void EditorInterface::createWidgets(int width, int height)
{
    if (MyGUI::Gui::getInstancePtr() == nullptr || !m_editorWidgets.empty())
        return;
    MyGUI::LayoutManager& layouts = MyGUI::LayoutManager::getInstance();
    m_editorWidgets = layouts.loadLayout("Editor.layout");
    m_popupWidgets = layouts.loadLayout("Popups.layout");
    // A failed layout is not fatal: the widgets it would have held are simply bound as null.
    if (m_editorWidgets.empty() || m_popupWidgets.empty())
        LOG_ERROR("The editor's layouts Editor.layout and Popups.layout did not load fully");
    bindEditorWidgets();
    setUpDialogs(width, height);
}

// Looks up each widget by name, attaches the handlers, then brings the new widgets in line with
// the state already held. A name that is absent or belongs to another widget type leaves a null
// pointer, which the rest of the class tolerates.
void EditorInterface::bindEditorWidgets()
{
    auto find = [this](const char* name) { return findWidget(name); };
    for (int i = 0; i < 6; ++i)
        m_toolWindows[i] = find(kToolWindows[i]);
    m_opacitySlider = widgetAs<MyGUI::ScrollBar>(find("OpacitySlider"));
    m_opacityText = widgetAs<MyGUI::EditBox>(find("OpacityText"));
    m_brushSizeSlider = widgetAs<MyGUI::ScrollBar>(find("BrushSizeSlider"));
    m_brushSizeText = widgetAs<MyGUI::EditBox>(find("BrushSizeText"));
    const char* sliders[3] = {"RSlider", "GSlider", "BSlider"};
    const char* texts[3] = {"RText", "GText", "BText"};
    for (int i = 0; i < 3; ++i) {
        m_colourSliders[i] = widgetAs<MyGUI::ScrollBar>(find(sliders[i]));
        m_colourTexts[i] = widgetAs<MyGUI::EditBox>(find(texts[i]));
    }
    m_colorSwatch = find("Color");
    m_colorBox = widgetAs<MyGUI::EditBox>(find("ColorBox"));
    m_resetColorButton = widgetAs<MyGUI::Button>(find("ResetColorButton"));
    m_colorGroupList = widgetAs<MyGUI::ListBox>(find("ColorGroupList"));
    for (int i = 0; i < kSlotCount; ++i)
        m_textureSlots[i] = widgetAs<MyGUI::Button>(find(("Tex" + std::to_string(i)).c_str()));
    for (int i = 0; i < kToolCount; ++i)
        m_toolButtons[i] = widgetAs<MyGUI::Button>(find(kToolButtons[i]));
    for (int i = 0; i < kBrushCount; ++i)
        m_brushButtons[i] = widgetAs<MyGUI::Button>(find(kBrushButtons[i]));
    m_assetList = widgetAs<MyGUI::ListBox>(find("AssetList"));
    m_grassItemBox = widgetAs<MyGUI::ItemBox>(find("GrassItemBox"));

    // The delegates hold this object's address, so the widgets have to be unloaded with
    // destroyWidgets before the object goes away.
    for (MyGUI::Button* button : m_toolButtons)
        if (button != nullptr)
            button->eventMouseButtonClick += MyGUI::newDelegate(this, &EditorInterface::onToolButton);
    for (MyGUI::Button* button : m_brushButtons)
        if (button != nullptr)
            button->eventMouseButtonClick += MyGUI::newDelegate(this, &EditorInterface::onBrushButton);
    for (MyGUI::Button* button : m_textureSlots)
        if (button != nullptr)
            button->eventMouseButtonClick += MyGUI::newDelegate(this, &EditorInterface::onTextureSlot);
    if (m_resetColorButton != nullptr)
        m_resetColorButton->eventMouseButtonClick += MyGUI::newDelegate(this, &EditorInterface::onResetColour);
    for (MyGUI::ScrollBar* slider : {m_opacitySlider, m_brushSizeSlider, m_colourSliders[0], m_colourSliders[1],
                                     m_colourSliders[2]})
        if (slider != nullptr)
            slider->eventScrollChangePosition += MyGUI::newDelegate(this, &EditorInterface::onSliderMoved);
    // Only these three boxes take typed input. The red, green and blue number boxes get no
    // handlers here; applyColour writes them as read-outs.
    for (MyGUI::EditBox* edit : {m_opacityText, m_brushSizeText, m_colorBox}) {
        if (edit == nullptr)
            continue;
        edit->eventEditSelectAccept += MyGUI::newDelegate(this, &EditorInterface::onEditAccept);
        edit->eventKeySetFocus += MyGUI::newDelegate(this, &EditorInterface::onEditKeySetFocus);
        edit->eventKeyLostFocus += MyGUI::newDelegate(this, &EditorInterface::onEditKeyLostFocus);
    }
    if (m_colorGroupList != nullptr)
        m_colorGroupList->eventListChangePosition += MyGUI::newDelegate(this, &EditorInterface::onColorGroupSelected);
    if (m_assetList != nullptr)
        m_assetList->eventListChangePosition += MyGUI::newDelegate(this, &EditorInterface::onAssetSelected);
    if (m_grassItemBox != nullptr) {
        // The item box holds one delegate for each request, hence plain assignment instead of
        // adding. They are set before fillGrassBox adds rows, because the box asks through them
        // when it creates, places and draws its items.
        m_grassItemBox->requestCreateWidgetItem = MyGUI::newDelegate(this, &EditorInterface::onCreateClutterItem);
        m_grassItemBox->requestCoordItem = MyGUI::newDelegate(this, &EditorInterface::onCoordClutterItem);
        m_grassItemBox->requestDrawItem = MyGUI::newDelegate(this, &EditorInterface::onDrawClutterItem);
    }
    // Items filled before the widgets existed.
    if (m_assetList != nullptr)
        for (const std::string& name : m_assets)
            m_assetList->addItem(name);
    fillGrassBox();

    // The brush and texture windows are left as the layout has them, which suits the first tool,
    // marked below. Marking the first button of each group only changes its look; no tool setting
    // is written here.
    setVisible(m_toolWindows[ColorWindow], false);
    setVisible(m_toolWindows[ColorGroupWindow], false);
    setVisible(m_toolWindows[AssetLibrary], false);
    setVisible(m_toolWindows[GrassLibrary], false);
    if (m_textureSlots[0] != nullptr)
        m_textureSlots[0]->setStateSelected(true);
    if (m_toolButtons[0] != nullptr)
        m_toolButtons[0]->setStateSelected(true);
    if (m_brushButtons[0] != nullptr)
        m_brushButtons[0]->setStateSelected(true);
    // The state may have been set while there were no buttons, so it is applied again to the new
    // ones.
    setTerrainToolsEnabled(m_bTerrainTools);
    m_infoBox = widgetAs<MyGUI::TextBox>(find("InfoBox"));
    setCaption(m_infoBox, m_infoText);
}

// Unloads the layouts and returns the object to its widgetless state, after which createWidgets
// can run again. If the GUI is already gone, its widgets went with it and only the lists are
// cleared.
void EditorInterface::destroyWidgets()
{
    if (MyGUI::Gui::getInstancePtr() != nullptr) {
        MyGUI::LayoutManager::getInstance().unloadLayout(m_editorWidgets);
        MyGUI::LayoutManager::getInstance().unloadLayout(m_popupWidgets);
    }
    m_editorWidgets.clear();
    m_popupWidgets.clear();
    // Assigning a fresh object below nulls all widget pointers at once, so none is left dangling.
    // What has to survive is copied out first and put back after; a member not copied here falls
    // back to its default. The file manager keeps its address through this, so the document's
    // pointer to it stays valid.
    const std::vector<GrassItem> grass = m_grassItems;
    const std::vector<std::string> assets = m_assets;
    Terrain* document = m_pDocument;
    FileManager files = m_fileManager;
    const std::string blueprints = m_blueprintFolder;
    const std::string info = m_infoText;
    *this = EditorInterface();
    m_pDocument = document;
    m_fileManager = files;
    m_blueprintFolder = blueprints;
    m_assets = assets;
    m_grassItems = grass;
    m_infoText = info;
}

// The same as clicking the tool's button.
void EditorInterface::selectTool(int tool) { showToolWindows(tool); }

// Takes a tool number from 1 to kToolCount. All tool windows are hidden and all buttons released
// first, so any other number, such as the 0 from an unknown sender, leaves nothing open and the
// tool in the settings unchanged.
void EditorInterface::showToolWindows(int tool)
{
    for (MyGUI::Widget* window : m_toolWindows)
        setVisible(window, false);
    for (MyGUI::Button* button : m_toolButtons)
        if (button != nullptr)
            button->setStateSelected(false);
    if (tool < 1 || tool > kToolCount)
        return;
    if (m_toolButtons[tool - 1] != nullptr)
        m_toolButtons[tool - 1]->setStateSelected(true);
    ToolSettings* tools = m_pDocument != nullptr ? m_pDocument->getToolSettings().get() : nullptr;
    // Written before the switch because setColour ends in applyColour, which looks at the current
    // tool to decide where the colour goes. In the vertex paint case the paint colour would
    // otherwise land in the property value when coming from another tool.
    if (tools != nullptr)
        tools->tool = tool;
    // For the selection and transform tools the colour windows make sense only while there are
    // property names to choose from.
    const bool groups = !m_colourGroups.empty();
    switch (tool) {
    case TextureTool:
        setVisible(m_toolWindows[BrushWindow], true);
        setVisible(m_toolWindows[TextureWindow], true);
        break;
    case HeightTool:
    case BlurHeightTool:
    case FlattenTool:
        setVisible(m_toolWindows[BrushWindow], true);
        break;
    case AssetTool:
        setVisible(m_toolWindows[AssetLibrary], true);
        break;
    case GrassTool:
        setVisible(m_toolWindows[GrassLibrary], true);
        setVisible(m_toolWindows[BrushWindow], true);
        break;
    case VertexPaintTool:
        if (tools != nullptr)
            setColour(tools->paintColour);
        setVisible(m_toolWindows[ColorWindow], true);
        setVisible(m_toolWindows[BrushWindow], true);
        break;
    default:  // select, translate, rotate, scale
        setVisible(m_toolWindows[ColorGroupWindow], groups);
        setVisible(m_toolWindows[ColorWindow], groups);
        break;
    }
}

void EditorInterface::onToolButton(MyGUI::Widget* sender)
{
    // A found index is shifted by one to a tool number: the fourth button has index 3 and selects
    // tool 4. The -1 of an unknown sender becomes 0.
    const int index = indexIn(m_toolButtons, kToolCount, sender);
    showToolWindows(index >= 0 ? index + 1 : 0);
}

// An index out of range, including -1 from indexIn, releases all the buttons but keeps the brush
// in the settings.
void EditorInterface::chooseBrush(int index)
{
    for (int i = 0; i < kBrushCount; ++i)
        if (m_brushButtons[i] != nullptr)
            m_brushButtons[i]->setStateSelected(i == index);
    ToolSettings* tools = m_pDocument != nullptr ? m_pDocument->getToolSettings().get() : nullptr;
    if (index >= 0 && index < kBrushCount && tools != nullptr)
        tools->brush = brushInstance(index);
}

void EditorInterface::onBrushButton(MyGUI::Widget* sender) { chooseBrush(indexIn(m_brushButtons, kBrushCount, sender)); }

// Works like chooseBrush: the buttons act as a radio group, and only a valid index reaches the
// settings.
void EditorInterface::chooseTextureSlot(int index)
{
    for (int i = 0; i < kSlotCount; ++i)
        if (m_textureSlots[i] != nullptr)
            m_textureSlots[i]->setStateSelected(i == index);
    ToolSettings* tools = m_pDocument != nullptr ? m_pDocument->getToolSettings().get() : nullptr;
    if (index >= 0 && index < kSlotCount && tools != nullptr)
        tools->textureSlot = index;
}

void EditorInterface::onTextureSlot(MyGUI::Widget* sender) { chooseTextureSlot(indexIn(m_textureSlots, kSlotCount, sender)); }

// The opacity is a fraction from 0 to 1. The setting, the text and the slider are all updated from
// the one value, so it does not matter whether it came from the slider, the text box or a caller.
void EditorInterface::setBrushOpacity(float opacity)
{
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // too.
    if (!(opacity >= 0.0f && opacity <= 1.0f))
        return;
    if (m_pDocument != nullptr && m_pDocument->getToolSettings())
        m_pDocument->getToolSettings()->opacity = opacity;
    const OpacityView view = opacityView(opacity);
    setCaption(m_opacityText, view.text);
    if (m_opacitySlider != nullptr)
        m_opacitySlider->setScrollPosition(std::size_t(view.sliderPosition));
}

// Refuses negative sizes and NaN but sets no upper limit, so a typed size may exceed the 250 that
// slider position 1000 stands for.
void EditorInterface::setBrushSize(float size)
{
    if (!(size >= 0.0f))
        return;
    if (m_pDocument != nullptr && m_pDocument->getToolSettings())
        m_pDocument->getToolSettings()->brushSize = size;
    const BrushSizeView view = brushSizeView(size);
    setCaption(m_brushSizeText, view.text);
    if (m_brushSizeSlider != nullptr)
        m_brushSizeSlider->setScrollPosition(std::size_t(view.sliderPosition));
}

// A text a box refuses does not stay in it: the box shows the value that holds again.
void EditorInterface::acceptOpacityText(const std::string& text)
{
    // The box holds percent: "50" becomes 0.5 and is taken, while "150" becomes 1.5 and is refused
    // by setBrushOpacity. The box is then rewritten from the settings in either case.
    if (const std::optional<float> value = parseDecimal(text))
        setBrushOpacity(*value * 0.01f);
    if (m_pDocument != nullptr && m_pDocument->getToolSettings())
        setCaption(m_opacityText, opacityView(m_pDocument->getToolSettings()->opacity).text);
}

void EditorInterface::acceptBrushSizeText(const std::string& text)
{
    if (const std::optional<float> value = parseDecimal(text))
        setBrushSize(*value);
    if (m_pDocument != nullptr && m_pDocument->getToolSettings())
        setCaption(m_brushSizeText, brushSizeView(m_pDocument->getToolSettings()->brushSize).text);
}

// Opacity and size sliders count in thousandths of their range: position 500 gives opacity 0.5 or
// brush size 125. A colour slider's position is the channel's byte value itself.
void EditorInterface::onSliderMoved(MyGUI::ScrollBar* sender, std::size_t position)
{
    if (sender == m_opacitySlider)
        setBrushOpacity(float(position) * 0.001f);
    else if (sender == m_brushSizeSlider)
        setBrushSize(float(position) * 0.001f * 250.0f);
    else if (const int channel = indexIn(m_colourSliders, 3, sender); channel >= 0)
        setColourChannel(channel, int(position));
}

void EditorInterface::onEditAccept(MyGUI::EditBox* sender)
{
    // A MyGUI caption can contain colour tags; the parsers are given only the plain text.
    const std::string text = MyGUI::TextIterator::getOnlyText(sender->getCaption());
    if (sender == m_opacityText)
        acceptOpacityText(text);
    else if (sender == m_brushSizeText)
        acceptBrushSizeText(text);
    else if (sender == m_colorBox)
        acceptColourText(text);
}

// Marks in the shared key binding table that typing goes to a text box. The lost-focus handler
// clears the mark, so a box that gets one handler needs the other as well.
void EditorInterface::onEditKeySetFocus(MyGUI::Widget*, MyGUI::Widget*) { KeyBindingTable::getInstance().textInputActive = true; }

void EditorInterface::onEditKeyLostFocus(MyGUI::Widget*, MyGUI::Widget*) { KeyBindingTable::getInstance().textInputActive = false; }

// Moves the sliders to match the colour and then publishes it through applyColour.
// setColourChannel leaves the sliders alone, since there the slider is the source of the change.
void EditorInterface::setColour(std::uint32_t packed)
{
    m_uPackedColour = packed;
    for (int i = 0; i < 3; ++i)
        if (m_colourSliders[i] != nullptr)
            m_colourSliders[i]->setScrollPosition(std::size_t(colourByte(packed, i)));
    applyColour();
}

void EditorInterface::setColourChannel(int channel, int position)
{
    m_uPackedColour = withColourByte(m_uPackedColour, channel, position);
    applyColour();
}

void EditorInterface::acceptColourText(const std::string& text)
{
    // Empty text returns before anything is redrawn, so the box stays empty and the current colour
    // still holds.
    if (text.empty())
        return;
    // Text whose digits cannot be read keeps the colour (and the box shows it again).
    if (!isReadableColourText(text)) {
        applyColour();
        return;
    }
    setColour(colorFromHexString(text));
}

// The one place where the current colour reaches the number boxes, the swatch, the text box and
// the tool settings. Whoever changes m_uPackedColour has to call it afterwards, or these keep the
// old colour.
void EditorInterface::applyColour()
{
    for (int i = 0; i < 3; ++i)
        setCaption(m_colourTexts[i], std::to_string(colourByte(m_uPackedColour, i)));
    // The factor is 1/255, turning a byte into MyGUI's 0 to 1 range: 255 gives 1.0 and 51 gives
    // 0.2. The swatch is drawn opaque whatever the packed value holds.
    if (m_colorSwatch != nullptr)
        m_colorSwatch->setColour(MyGUI::Colour(float(colourByte(m_uPackedColour, 0)) * 0.003921569f,
                                               float(colourByte(m_uPackedColour, 1)) * 0.003921569f,
                                               float(colourByte(m_uPackedColour, 2)) * 0.003921569f, 1.0f));
    setCaption(m_colorBox, colorToHexString(m_uPackedColour));
    ToolSettings* tools = m_pDocument != nullptr ? m_pDocument->getToolSettings().get() : nullptr;
    if (tools == nullptr)
        return;
    // The colour editor serves two purposes: with the vertex paint tool it sets the paint colour,
    // with any other tool the value of the chosen asset property.
    if (tools->tool == VertexPaintTool)
        tools->paintColour = m_uPackedColour;
    else
        tools->propertyValue = m_uPackedColour;
}

// The earlier colour is not stored in this class; the entities are asked to show the selected
// property again.
void EditorInterface::onResetColour(MyGUI::Widget*)
{
    if (m_pDocument != nullptr && m_pDocument->getEntities())
        m_pDocument->getEntities()->showSelectedProperty();
}

// Affects seven of the eleven tools; select, translate, rotate and scale stay as they are. The
// current tool is not changed, and the flag is kept for buttons bound later.
void EditorInterface::setTerrainToolsEnabled(bool enabled)
{
    m_bTerrainTools = enabled;
    for (int tool : {TextureTool, HeightTool, BlurHeightTool, FlattenTool, GrassTool, AssetTool, VertexPaintTool})
        if (m_toolButtons[tool - 1] != nullptr)
            m_toolButtons[tool - 1]->setEnabled(enabled);
}

// Rebuilds the list of property names, in the map's sorted order, and selects the one equal to the
// key. An empty map empties the list and hides both colour windows, leaving the property key in
// the settings as it was.
void EditorInterface::showAssetProperties(const std::map<std::string, std::uint32_t>& properties, const std::string& key)
{
    m_colourGroups.clear();
    std::size_t chosen = 0;
    for (const auto& [name, value] : properties) {
        // The size before the push is the index this name is about to get: for Body, Roof and Trim
        // with the key Roof it is 1. A key that is not in the map leaves the first name chosen.
        if (name == key)
            chosen = m_colourGroups.size();
        m_colourGroups.push_back(name);
    }
    if (m_colorGroupList != nullptr) {
        m_colorGroupList->removeAllItems();
        for (const std::string& name : m_colourGroups)
            m_colorGroupList->addItem(name);
    }
    const bool any = !m_colourGroups.empty();
    if (any) {
        if (m_colorGroupList != nullptr)
            m_colorGroupList->setIndexSelected(chosen);
        // Called directly so that the property key is also set when there is no list widget.
        chooseColourGroup(chosen);
    }
    setVisible(m_toolWindows[ColorGroupWindow], any);
    setVisible(m_toolWindows[ColorWindow], any);
}

void EditorInterface::clearColourGroups() { showAssetProperties({}, {}); }

void EditorInterface::chooseColourGroup(std::size_t index)
{
    // The bound also turns away MyGUI::ITEM_NONE, the largest index value, which a list reports
    // when nothing is selected.
    if (index < m_colourGroups.size() && m_pDocument != nullptr && m_pDocument->getToolSettings())
        m_pDocument->getToolSettings()->propertyKey = m_colourGroups[index];
}

void EditorInterface::onColorGroupSelected(MyGUI::ListBox*, std::size_t index) { chooseColourGroup(index); }

// The index is valid for both the list widget and m_assets because names are appended to the two
// in the same order. Sorting or filtering only one of them would pick the wrong asset.
void EditorInterface::chooseAsset(std::size_t index)
{
    if (index < m_assets.size() && m_pDocument != nullptr && m_pDocument->getToolSettings())
        m_pDocument->getToolSettings()->assetName = m_assets[index];
}

void EditorInterface::onAssetSelected(MyGUI::ListBox* sender, std::size_t index)
{
    if (sender != nullptr && index < sender->getItemCount())
        chooseAsset(index);
}

// Moves only the highlight in the list; the asset name in the tool settings is not written here.
// An unknown name keeps the present selection.
void EditorInterface::selectAssetInList(const std::string& name)
{
    if (m_assetList == nullptr)
        return;
    const std::size_t index = m_assetList->findItemIndexWith(name);
    if (index != MyGUI::ITEM_NONE)
        m_assetList->setIndexSelected(index);
}

// Adds to the libraries without clearing them, so passing the same names again lists them twice.
// New grass items start unselected.
void EditorInterface::fillLibraries(const std::vector<std::string>& assets, const std::vector<std::string>& grass)
{
    for (const std::string& name : assets) {
        m_assets.push_back(name);
        if (m_assetList != nullptr)
            m_assetList->addItem(name);
    }
    for (const std::string& name : grass)
        m_grassItems.push_back({name, false});
    fillGrassBox();
}

// Rebuilds the rows from m_grassItems, so it can be called repeatedly without doubling them. A row
// carries only its index; its name and state are read when it is drawn.
void EditorInterface::fillGrassBox()
{
    if (m_grassItemBox == nullptr)
        return;
    m_grassItemBox->removeAllItems();
    for (std::size_t i = 0; i < m_grassItems.size(); ++i)
        m_grassItemBox->addItem(i);
}

// The returned selection replaces the whole one in the settings. The redraw makes the visible rows
// read their state from m_grassItems again.
void EditorInterface::toggleGrass(const std::string& name, bool selected)
{
    std::vector<std::int32_t> selection = toggleGrassItem(m_grassItems, name, selected);
    if (m_pDocument != nullptr && m_pDocument->getToolSettings())
        m_pDocument->getToolSettings()->grassSelection = std::move(selection);
    if (m_grassItemBox != nullptr)
        m_grassItemBox->redrawAllItems();
}

// Fills an empty row with the item layout, as children of the row widget. The item box reuses its
// row widgets for other items while scrolling, so no index is tied to the button here; the click
// handler goes by the caption instead.
void EditorInterface::onCreateClutterItem(MyGUI::ItemBox*, MyGUI::Widget* item)
{
    const MyGUI::VectorWidgetPtr widgets = MyGUI::LayoutManager::getInstance().loadLayout("ClutterItem.layout", "", item);
    for (MyGUI::Widget* widget : widgets) {
        if (MyGUI::Widget* button = widget->findWidget("Button"))
            button->eventMouseButtonClick += MyGUI::newDelegate(this, &EditorInterface::onClutterItemClicked);
    }
}

void EditorInterface::onCoordClutterItem(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool)
{
    coord = MyGUI::IntCoord(0, 0, 200, 24);
}

void EditorInterface::onDrawClutterItem(MyGUI::ItemBox*, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info)
{
    // A draw request without the update flag concerns only the row's look, such as the mouse
    // passing over it, so its content can stay. The index is checked before it is used on
    // m_grassItems.
    if (!info.update || info.index >= m_grassItems.size())
        return;
    if (auto* button = widgetAs<MyGUI::Button>(item->findWidget("Button"))) {
        button->setCaption(m_grassItems[info.index].name);
        button->setStateSelected(m_grassItems[info.index].selected);
    }
}

// The new state is the opposite of what the button shows. The caption written by onDrawClutterItem
// names the item, so it has to remain the exact item name.
void EditorInterface::onClutterItemClicked(MyGUI::Widget* sender)
{
    auto* button = sender->castType<MyGUI::Button>(false);
    if (button == nullptr)
        return;
    const bool selected = !button->getStateSelected();
    button->setStateSelected(selected);
    toggleGrass(button->getCaption(), selected);
}

void EditorInterface::setInfoText(const std::string& text)
{
    // Kept even without a box, because bindEditorWidgets shows it once the box exists.
    m_infoText = text;
    setCaption(m_infoBox, text);
}

}  // namespace ordwright
