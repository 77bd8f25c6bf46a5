#!/usr/bin/env python3
"""Writes the terrain editor's GUI files under OrdwrightData/Gui:

Editor.layout: the menu bar, the tool bar and the tool windows (brush, texture slots, colour,
colour groups, asset and grass libraries) and the statistics box "InfoBox".
Popups.layout: the new, load, save, settings and import dialogs, the terrain corner helper and
the message and question pop-ups.
ClutterItem.layout: one grass library item (a toggle button named "Button").
OrdwrightSkins.xml: the editor's window, panel and combo box skins, over the game's textures.

Positions suit a view of 1280 x 720 and larger: the tool windows stay left of x 470, the
statistics box sits top right, and the dialogs are centred by the program.

Run from anywhere: python3 data/tools/make_ordwright_gui.py
Every run writes the same files.
"""
import os
from xml.sax.saxutils import quoteattr

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
GUI = os.path.join(ROOT, "OrdwrightData", "Gui")

TOOLS = [
    ("TextureTool", "Texture"), ("HeightTool", "Height"), ("BlurHeightTool", "Blur"),
    ("FlattenTool", "Flatten"), ("AssetTool", "Asset"), ("SelectTool", "Select"),
    ("TranslateTool", "Move"), ("RotateTool", "Rotate"), ("ScaleTool", "Scale"),
    ("GrassTool", "Grass"), ("VertexPaintTool", "Paint"),
]
BRUSHES = [
    ("LinearBrush", "Linear"), ("SmoothBrush", "Smooth"), ("RoundedBrush", "Rounded"),
    ("SharpBrush", "Sharp"), ("SolidBrush", "Solid"), ("GaussBrush", "Gauss"),
]
MENU = [
    ("MenuNewButton", "New"), ("MenuLoadButton", "Load"), ("MenuSaveButton", "Save"),
    ("MenuSettingsButton", "Settings"), ("MenuImportButton", "Import"),
]


class Widget:
    def __init__(self, kind, skin, x, y, w, h, name=None, layer=None, align=None, **properties):
        self.kind, self.skin, self.box = kind, skin, (x, y, w, h)
        self.name, self.layer, self.align = name, layer, align
        self.properties = list(properties.items())
        self.children = []

    def add(self, *children):
        self.children.extend(children)
        return self

    def prop(self, key, value):
        self.properties.append((key, value))
        return self

    def xml(self, indent):
        pad = "    " * indent
        attributes = "type=%s skin=%s position=%s" % (
            quoteattr(self.kind), quoteattr(self.skin), quoteattr("%d %d %d %d" % self.box))
        if self.align:
            attributes += " align=%s" % quoteattr(self.align)
        if self.layer:
            attributes += " layer=%s" % quoteattr(self.layer)
        if self.name:
            attributes += " name=%s" % quoteattr(self.name)
        lines = [pad + "<Widget %s>" % attributes]
        for key, value in self.properties:
            lines.append(pad + "    <Property key=%s value=%s/>" % (quoteattr(key), quoteattr(str(value))))
        for child in self.children:
            lines.extend(child.xml(indent + 1))
        lines.append(pad + "</Widget>")
        return lines


def text(x, y, w, h, caption, name=None):
    return Widget("TextBox", "TextBox", x, y, w, h, name, Caption=caption)


def button(x, y, w, h, name, caption, skin="Button"):
    return Widget("Button", skin, x, y, w, h, name, Caption=caption)


def edit(x, y, w, h, name, caption=""):
    return Widget("EditBox", "EditBox", x, y, w, h, name, Caption=caption)


def slider(x, y, w, h, name, positions):
    return Widget("ScrollBar", "SettingsSlider", x, y, w, h, name, Range=positions, Page=1, MoveToClick="true")


def listbox(x, y, w, h, name, items=()):
    widget = Widget("ListBox", "ListBox", x, y, w, h, name)
    for item in items:
        widget.prop("AddItem", item)
    return widget


def window(name, x, y, w, h, caption, layer, skin="OrdwrightPanel"):
    return Widget("Window", skin, x, y, w, h, name, layer=layer, Caption=caption)


def write_layout(name, roots):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<MyGUI type="Layout" version="3.2.0">']
    for root in roots:
        lines.extend(root.xml(1))
    lines.append("</MyGUI>")
    with open(os.path.join(GUI, name), "w") as out:
        out.write("\n".join(lines) + "\n")


def editor_layout():
    menu = Widget("Widget", "PanelSkin", 0, 0, 5 * 112 + 8, 36, "MenuBar", layer="Main", Colour="0.12 0.13 0.17")
    for i, (name, caption) in enumerate(MENU):
        menu.add(button(4 + 112 * i, 3, 108, 30, name, caption))

    tools = Widget("Widget", "PanelSkin", 0, 40, 120, 11 * 32 + 8, "ToolBar", layer="Main", Colour="0.12 0.13 0.17")
    for i, (name, caption) in enumerate(TOOLS):
        tools.add(button(4, 4 + 32 * i, 112, 30, name, caption, "ModeButton"))

    brush = window("BrushWindow", 128, 40, 330, 262, "Brush", "Main")
    for i, (name, caption) in enumerate(BRUSHES):
        brush.add(button(4 + 106 * (i % 3), 4 + 34 * (i // 3), 102, 30, name, caption, "ModeButton"))
    brush.add(text(4, 78, 100, 26, "Opacity"),
              slider(4, 106, 220, 26, "OpacitySlider", 1000).prop("RangePosition", 499),
              edit(230, 104, 90, 30, "OpacityText", "49.9%"),
              text(4, 140, 100, 26, "Size"),
              slider(4, 168, 220, 26, "BrushSizeSlider", 401).prop("RangePosition", 8),
              edit(230, 166, 90, 30, "BrushSizeText", "2.50"))

    texture = window("TextureWindow", 128, 308, 330, 116, "Texture", "Main")
    for i in range(8):
        texture.add(button(4 + 80 * (i % 4), 4 + 34 * (i // 4), 76, 30, "Tex%d" % i, "Tex%d" % i, "ModeButton"))

    colour = window("ColorWindow", 128, 430, 330, 232, "Colour", "Main")
    for i, (channel, label) in enumerate((("R", "Red"), ("G", "Green"), ("B", "Blue"))):
        y = 4 + 34 * i
        colour.add(text(4, y, 60, 30, label),
                   slider(66, y + 2, 180, 26, channel + "Slider", 256).prop("RangePosition", 255),
                   edit(252, y, 68, 30, channel + "Text", "255"))
    colour.add(Widget("Widget", "WhiteSkin", 4, 108, 60, 60, "Color"),
               edit(70, 108, 130, 30, "ColorBox", "ffffff"),
               button(206, 108, 114, 30, "ResetColorButton", "Reset"))

    groups = window("ColorGroupWindow", 464, 430, 220, 232, "Colour groups", "Main")
    groups.add(listbox(4, 4, 202, 190, "ColorGroupList"))

    assets = window("AssetLibrary", 128, 40, 330, 420, "Assets", "Main")
    assets.add(listbox(4, 4, 312, 378, "AssetList"))

    grass = window("GrassLibrary", 464, 40, 226, 330, "Grass", "Main")
    grass.add(Widget("ItemBox", "ItemBox", 4, 4, 208, 288, "GrassItemBox"))

    info = Widget("TextBox", "TextBox", 880, 44, 390, 190, "InfoBox", layer="Statistic",
                  TextAlign="Left Top", Caption="FPS: 0")
    return [menu, tools, brush, texture, colour, groups, assets, grass, info]


def popups_layout():
    new = window("NewWindow", 0, 0, 420, 330, "New tile", "Popup", "OrdwrightWindow")
    new.add(text(8, 4, 190, 26, "Size"),
            listbox(8, 32, 190, 150, "SizeList", ["128x128", "256x256", "512x512", "1024x1024"]),
            text(210, 4, 190, 26, "Type"),
            listbox(210, 32, 190, 80, "TypeList", ["Terrain", "Dungeon"]),
            text(8, 190, 80, 30, "Name"),
            edit(90, 190, 310, 30, "NameText"),
            button(280, 232, 120, 32, "CreateButton", "OK"))

    load = window("LoadWindow", 0, 0, 420, 420, "Load tile", "Popup", "OrdwrightWindow")
    load.add(listbox(8, 4, 392, 300, "LoadList"), button(280, 314, 120, 32, "LoadButton", "Load"))

    save = window("SaveWindow", 0, 0, 420, 170, "Save tile", "Popup", "OrdwrightWindow")
    save.add(text(8, 4, 80, 30, "Name"), edit(90, 4, 310, 30, "SaveAsText"),
             button(150, 70, 120, 32, "SaveOkButton", "Save"),
             button(280, 70, 120, 32, "SaveCancelButton", "Cancel"))

    settings = window("SettingsWindow", 0, 0, 420, 170, "Settings", "Popup", "OrdwrightWindow")
    settings.add(text(8, 4, 392, 30, "The editor has no settings to change."),
                 button(280, 70, 120, 32, "SettingsOkButton", "OK"))

    import_ = window("ImportWindow", 0, 0, 420, 420, "Import blueprint", "Popup", "OrdwrightWindow")
    import_.add(listbox(8, 4, 392, 300, "ImportList"), button(280, 314, 120, 32, "ImportButton", "Import"))

    helper = window("TerrainHelperWindow", 0, 0, 360, 92, "Tile corners", "Main")
    helper.add(Widget("ComboBox", "OrdwrightComboBox", 4, 4, 336, 32, "TerrainHelperCombo", ModeDrop="true"))

    message = window("MessageWindow", 0, 0, 560, 230, "Error", "Popup", "OrdwrightWindow")
    message.add(Widget("EditBox", "MessageText", 8, 4, 528, 120, "MessageText",
                       ReadOnly="true", MultiLine="true", WordWrap="true"),
                button(416, 134, 120, 32, "MessageOkButton", "OK"))

    question = window("QuestionWindow", 0, 0, 560, 230, "Question", "Popup", "OrdwrightWindow")
    question.add(Widget("EditBox", "MessageText", 8, 4, 528, 120, "QuestionText",
                        ReadOnly="true", MultiLine="true", WordWrap="true"),
                 button(286, 134, 120, 32, "QuestionYesButton", "Yes"),
                 button(416, 134, 120, 32, "QuestionNoButton", "No"))
    return [new, load, save, settings, import_, helper, message, question]


SKINS = """<?xml version="1.0" encoding="UTF-8"?>
<!-- The editor's windows and combo box, over the game's swatch texture: a caption bar, a close
     button (dialogs only) and a client area. -->
<MyGUI type="Resource" version="1.1">
    <Resource type="ResourceSkin" name="OrdwrightWindowBack" size="8 8" texture="GuiSwatches.png">
        <BasisSkin type="MainSkin" offset="0 0 8 8" align="Stretch">
            <State name="normal" offset="42 2 4 4"/>
        </BasisSkin>
    </Resource>
    <Resource type="ResourceSkin" name="OrdwrightCaption" size="16 16" texture="GuiSwatches.png">
        <Property key="FontName" value="DejaVuSans.18"/>
        <Property key="TextAlign" value="Left VCenter"/>
        <Property key="TextColour" value="1 1 1"/>
        <BasisSkin type="SubSkin" offset="0 0 16 16" align="Stretch">
            <State name="normal" offset="2 2 4 4"/>
        </BasisSkin>
        <BasisSkin type="SimpleText" offset="6 0 10 16" align="Stretch"/>
    </Resource>
%(windows)s    <Resource type="ResourceSkin" name="OrdwrightComboBox" size="64 24" texture="GuiSwatches.png">
        <Property key="FontName" value="DejaVuSans.18"/>
        <Property key="TextAlign" value="Left VCenter"/>
        <Property key="TextColour" value="1 1 1"/>
        <Property key="ListSkin" value="ListBox"/>
        <Property key="MaxListLength" value="420"/>
        <BasisSkin type="SubSkin" offset="0 0 64 24" align="Stretch">
            <State name="normal" offset="26 2 4 4"/>
        </BasisSkin>
        <Child type="Widget" skin="EditBoxText" offset="6 2 30 20" align="Stretch" name="Client"/>
        <Child type="Button" skin="Button" offset="40 0 24 24" align="Right VStretch" name="Button"/>
    </Resource>
</MyGUI>
"""


# A window skin: the back, the caption bar, a close button for dialogs, the client area.
WINDOW_SKIN = """    <Resource type="ResourceSkin" name="%s" size="64 64">
        <Child type="Widget" skin="OrdwrightWindowBack" offset="0 0 64 64" align="Stretch"/>
        <Child type="TextBox" skin="OrdwrightCaption" offset="0 0 64 26" align="HStretch Top" name="Caption"/>
%s        <Child type="Widget" skin="PanelEmpty" offset="4 30 56 30" align="Stretch" name="Client"/>
    </Resource>
"""
CLOSE_BUTTON = """        <Child type="Button" skin="Button" offset="40 2 22 22" align="Right Top" name="Button">
            <Property key="Event" value="close"/>
        </Child>
"""


def main():
    os.makedirs(GUI, exist_ok=True)
    write_layout("Editor.layout", editor_layout())
    write_layout("Popups.layout", popups_layout())
    write_layout("ClutterItem.layout", [button(0, 0, 200, 24, "Button", "", "ModeButton")])
    with open(os.path.join(GUI, "OrdwrightSkins.xml"), "w") as out:
        out.write(SKINS % {"windows": WINDOW_SKIN % ("OrdwrightPanel", "") + WINDOW_SKIN % ("OrdwrightWindow", CLOSE_BUTTON)})


if __name__ == "__main__":
    main()
