/*
 * Maps a kind number to the type text of its content class, the same text that
 * createContentOfDescription compares with a description's "type" to pick the class.
 */
#include "game/Content/UserGeneratedContentKinds.h"

const char* contentKindTypeName(std::int32_t kind)
{
    switch (kind) {
    case EContentKind::Blueprint: return UserGeneratedContentBlueprint::getTypeName();
    case EContentKind::BlockMod: return UserGeneratedContentBlockMod::getTypeName();
    case EContentKind::Tile: return UserGeneratedContentTile::getTypeName();
    case EContentKind::World: return UserGeneratedContentWorld::getTypeName();
    case EContentKind::AssetMod: return UserGeneratedContentAssetMod::getTypeName();
    default: return "Unknown";
    }
}
