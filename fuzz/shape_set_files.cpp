// The shape-set list as a content folder ships it: the input is "shapesets.json", whose entries
// may name the real set files, folders, missing files, other variables or paths that try to
// leave the content folder. Loading must report each bad entry and go on.
#include <cstdint>
#include <filesystem>

#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "support/FuzzSupport.h"

namespace {

// A content folder whose database files are the real ones except the list itself.
const std::string& contentFolder()
{
    static const std::string folder = [] {
        fuzzsupport::setUpFolders();
        namespace fs = std::filesystem;
        const std::string root = fuzzsupport::scratchFolder() + "/Content";
        const std::string real = std::string(VORLIX_DATA_DIR) + "/Data/Objects";
        fs::create_directories(root + "/Objects/Database");
        std::error_code error;
        fs::create_directory_symlink(real + "/Materials", root + "/Objects/Materials", error);
        fs::create_directory_symlink(real + "/Database/ShapeSets", root + "/Objects/Database/ShapeSets", error);
        for (const char* file : {"basicmaterials.json", "rotationsets.json"})
            fs::create_symlink(real + "/Database/" + file, root + "/Objects/Database/" + file, error);
        return root;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = contentFolder();
    fuzzsupport::writeFileOrDie(folder + "/Objects/Database/shapesets.json", fuzzsupport::asText(data, size));
    ShapeManager shapes(folder);
    shapes.loadShapeSets();
    return 0;
}
