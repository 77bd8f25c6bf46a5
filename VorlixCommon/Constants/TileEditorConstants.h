#pragma once
// Values the tile editor's units share: its window palette, the grid system's entity name, the
// shared tile's preview picture name and the asset manager's fall-backs for missed look-ups.
#include <MyGUI_Colour.h>

#include <array>
#include <set>
#include <string>

// Orange (read by the property-panel rows), grey, yellow, blue; each the float nearest the decimal.
inline const std::array<MyGUI::Colour, 4> tileEditorColours = {
    MyGUI::Colour(1.0f, 0.5f, 0.0f, 1.0f),
    MyGUI::Colour(0.585625f, 0.585625f, 0.585625f, 1.0f),
    MyGUI::Colour(0.972656f, 0.869211f, 0.193771f, 1.0f),
    MyGUI::Colour(0.232644f, 0.210663f, 0.914063f, 1.0f),
};

// The name the grid system gives its entity, whatever id it is asked about.
extern const std::string gridLayerName;
// Written to the temporary folder when a tile is shared.
extern const std::string tileWorkshopIconName;

// Handed back (by reference) when the asset manager holds no such instance or asset.
extern const std::string emptyAssetName;
extern const std::set<std::string> emptyAssetStringSet;
