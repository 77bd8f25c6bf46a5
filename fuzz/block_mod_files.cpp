// A block mod whose one file is the input: the first byte picks the shape set, the icon set's GUI
// XML, the rotation sets, an effect set or the audio database. The mod is checked, cached and
// loaded into a shape database as the registry does for a session.
#include <cstdint>
#include <filesystem>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    fuzzsupport::setUpFolders();
    static UserGeneratedContentManager registry;
    static const char* const files[] = {
        "Objects/Database/ShapeSets/fixture.json", "Gui/FixtureIcons.xml", "Objects/Database/rotationsets.json",
        "Effects/Database/EffectSets/fixture.json", "Effects/Audio/audio_database.json",
    };
    fuzzsupport::InputReader input(data, size);
    const char* file = files[input.take<std::uint8_t>() % std::size(files)];
    const std::string folder = g_modsFolder + "/FuzzMod";
    std::error_code error;
    fs::remove_all(folder, error);
    fs::copy(std::string(VORLIX_DATA_DIR) + "/../tests/fixtures/content/FixtureMod", folder, fs::copy_options::recursive, error);
    fuzzsupport::writeFileOrDie(folder + "/" + file, input.takeBytes(size));
    if (auto content = registry.loadContentFolder(folder)) {
        ShapeManager shapes;
        content->addToSession();
        content->removeFromSession();
        registry.removeContent(content);
        content->removeDirectoryKey();
    }
    return 0;
}
