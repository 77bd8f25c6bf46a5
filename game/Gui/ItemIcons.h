#pragma once
// How an item cell shows its item: the icon (image sets name every image by the item's uuid; the
// set follows where the item's shape came from) and the colour strip of its kind.
#include <string>

#include "VorlixCommon/Framework/Uuid.h"

namespace MyGUI {
class ImageBox;
}

struct ItemIconSet {
    std::string resource;
    std::string group;
};

// The base set for the game's own shapes, tools and unknown items; the survival set for survival
// shapes; a mod's own set for the items of a block mod.
ItemIconSet itemIconSetOf(const Uuid& item);
// Points the image box at the item's icon; a set that is not loaded leaves the image empty.
void setItemIcon(MyGUI::ImageBox* icon, const Uuid& item);
// "#69A6D7" a block, "#CA5D1F" an interactive part, "#6BA23B" a plain part, "#5A5A5A" the empty
// item, "#FFD504" anything else (tools).
std::string itemKindColour(const Uuid& item);
