// A terrain editor tile as a list file or a shared folder may bring it: the input is the whole
// ".tile" file, read into an open 4 x 4 tile. A file the reader takes must then save again;
// one it refuses must leave the open tile exactly as it was.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/EditorCamera.h"
#include "editor/FileManager.h"
#include "editor/KeyBindingTable.h"
#include "editor/OrdwrightAssetManager.h"
#include "editor/EditorInterface.h"
#include "editor/Terrain.h"
#include "editor/TerrainEntities.h"

namespace {

struct Editor {
    Editor()
    {
        ordwright::KeyBindingTable::getInstance().setDefaults();
        ordwright::Terrain::Settings settings;
        settings.seed = 1;
        document.initialize(&camera, settings);
        gui.initialize(&document, "", "");
        document.setInterface(&gui);
        document.getEntities()->assetManager().addAssetType("Rock", {{{"rock", 0xFF7788AAu}}, {}});
    }
    ordwright::EditorCamera camera{45.0f, 1280.0f, 720.0f, glm::vec3(0.0f)};
    ordwright::Terrain document;
    ordwright::EditorInterface gui;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Editor editor;
    ordwright::FileManager& files = editor.gui.getFileManager();
    files.newTile({4, 4, 0, {}, "open.tile"});
    std::vector<std::uint8_t> before, after;
    std::string error;
    if (!files.encode(before, error))
        std::abort();
    if (files.decode(data, size, error)) {
        if (!files.encode(after, error))
            std::abort();
        return 0;
    }
    if (!files.encode(after, error) || after != before)
        std::abort();
    return 0;
}
