#pragma once
// The world builder's terrain: a script generator over "terrain_builder.lua", which keeps the
// world's tile layout, plus the calls through which the world builder edits that layout. Each
// forwards to the script's function of the same name; a missing function, a failing call or an
// answer of the wrong kind gives the value in brackets. Main thread; a caller that shares the
// generator with a background user holds lock around these calls.
#include "VorlixCommon/Framework/WriteResult.h"
#include "VorlixCommon/Physics/IntPos.h"
#include "VorlixCommon/Terrain/ScriptTerrainGenerator.h"

namespace terrain {

class EditorScriptTerrainGenerator : public ScriptTerrainGenerator {
public:
    static constexpr const char* kScriptFolder = "$GAME_DATA/Scripts/tools/terrain";
    static constexpr const char* kScriptFile = "terrain_builder.lua";
    // popDirtyCells hands back at most this many positions.
    static constexpr std::size_t kMaxDirtyCells = 65536;

    EditorScriptTerrainGenerator(const std::string& scriptFolder = kScriptFolder,
                                 const std::string& scriptFile = kScriptFile);
    ~EditorScriptTerrainGenerator() override;

    bool isAreaFree(int a, int b, int c);                                     // (false)
    void setTileAt(int x, int y, int rotation, const std::string& tilePath, bool flag);
    void removeTiles(int x, int y, int size, bool flag);
    void clearWorld();
    void loadState();
    // Writes the world file at `path`: the script hands back why it could not (a failed call
    // names no reason but fails all the same).
    WriteResult saveWorld(const std::string& path);
    void loadWorld(const std::string& text);
    std::string getTileAt(int x, int y);                                      // ("ERROR")
    IntPos getTileOrigin(int x, int y);                                       // ((0, 0))
    bool canGrabTile(int x, int y);                                           // (false)
    void rotateTile(int x, int y, int rotation);
    void removeTile(int x, int y);
    bool canMove(int fromX, int fromY, int toX, int toY, bool flag);          // (false)
    bool moveTile(int fromX, int fromY, int toX, int toY, bool flag);         // (false)
    std::vector<IntPos> popDirtyCells();                                      // (empty)

private:
    // Calls the function with integer arguments, then the optional text and flag, for results.
    bool callWith(const char* name, std::initializer_list<int> integers, const std::string* text, const bool* flag,
                  int results);
    bool readBoolean(const char* name);
};

}  // namespace terrain
