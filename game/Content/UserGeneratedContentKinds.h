#pragma once
// The five content kinds, for code that handles them all.
#include <cstdint>

#include "game/Content/UserGeneratedContentAssetMod.h"
#include "game/Content/UserGeneratedContentBlockMod.h"
#include "game/Content/UserGeneratedContentBlueprint.h"
#include "game/Content/UserGeneratedContentTile.h"
#include "game/Content/UserGeneratedContentWorld.h"

// "Blueprint", "Blocks and Parts", "Tile", "World", "Terrain Assets" for kinds 1 to 5, else "Unknown".
const char* contentKindTypeName(std::int32_t kind);
