/*
 * Defines the single shared copies, to which references can be held while main runs.
 */
#include "VorlixCommon/Constants/TileEditorConstants.h"

const std::string gridLayerName = "Grid";
const std::string tileWorkshopIconName = "TileWorkshopIcon.jpg";
const std::string emptyAssetName;
const std::set<std::string> emptyAssetStringSet;
