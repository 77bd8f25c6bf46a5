#pragma once
// Renderable definition files of the five built-in client tools, unexpanded ("$GAME_DATA" is
// replaced by the loader). First-person: the tool's animation list, then the model. Third-person:
// the male character's animations for the tool, the tool's animation list, then the same model.
#include <string>
#include <vector>

struct ToolRenderablePaths {
    std::vector<std::string> firstPerson;
    std::vector<std::string> thirdPerson;
};

namespace toolAnimationPaths {
extern const ToolRenderablePaths connectTool;
extern const ToolRenderablePaths paintTool;
extern const ToolRenderablePaths handbook;
extern const ToolRenderablePaths sledgehammer;
extern const ToolRenderablePaths weldTool;
}  // namespace toolAnimationPaths

// The material file the preload step loads every path above against.
extern const std::string characterMaterialsPath;
