/*
 * Builds both path lists of each tool from one word, so a tool whose files depart from the naming
 * scheme can't be described by pathsFor alone.
 */
#include "VorlixCommon/Constants/ToolRenderablePaths.h"

namespace {

// Every tool follows one naming scheme, keyed by its lower-case word.
ToolRenderablePaths pathsFor(const std::string& word)
{
    // Holds the folder and the start of the file name: "weldtool" gives a path ending in
    // "/Char_weldtool/char_weldtool", to which each suffix is added.
    const std::string toolFolder = "$GAME_DATA/Character/Char_Tools/Char_" + word + "/char_" + word;
    const std::string model = toolFolder + ".rend";
    return {
        {toolFolder + "_fp_animlist.rend", model},
        {"$GAME_DATA/Character/Char_Male/Animations/char_male_tp_" + word + ".rend",
            toolFolder + "_tp_animlist.rend", model},
    };
}

}  // namespace

namespace toolAnimationPaths {
const ToolRenderablePaths connectTool = pathsFor("connecttool");
const ToolRenderablePaths paintTool = pathsFor("painttool");
const ToolRenderablePaths handbook = pathsFor("handbook");
const ToolRenderablePaths sledgehammer = pathsFor("sledgehammer");
const ToolRenderablePaths weldTool = pathsFor("weldtool");
}  // namespace toolAnimationPaths

const std::string characterMaterialsPath = "$GAME_DATA/Character/Materials/charactermaterials.json";
