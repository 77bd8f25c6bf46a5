/*
 * Keeps the tile editor's help pages as one constant table, built on the first call and handed out
 * by reference. Each entry pairs a key, such as CameraHelpText, with a block of tagged text. The
 * table is plain data: nothing here looks up a widget or reads the tags, so both are left to the
 * caller. There is no other state, and no call has to come before this one.
 */
#include "game/Gui/TileEditor/TileEditorHelpTexts.h"

namespace tilebuilder {

// The reference stays good until static objects are destroyed at program exit, so a caller may
// keep it but must not use it from a destructor that could run later than that. The vector is
// const and shared by all callers; one that wants to alter a text has to copy it first.
const std::vector<HelpText>& tileEditorHelpTexts()
{
    // Both members point at string literals, which live as long as the program, so a copied
    // HelpText stays valid by itself. An entry made from a temporary string would dangle. The
    // shortcuts and limits, such as "Q - Move asset" or the 3 painted textures, are prose with no
    // link to the code that applies them: changing a key or a limit means changing the text here
    // too. Headings are written as h3 inside p, and a line break within a paragraph is a \n in the
    // literal.
    static const std::vector<HelpText> texts = {
        {"CameraHelpText",
         "\n<p>Hold down right mouse button (RMB) to move around.</p>\n<p>Hold down Shift to move faster.</p>\n<p>W - Move Forward</p>\n<p>A - Move Left</p>\n<p>S - Move Backwards</p>\n<p>D - Move Right</p>\n<p>SPACE - Move Up</p>\n<p>Ctrl - Move Down</p>\n"},
        {"BrushesHelpText",
         "\n<p>Scrollwheel - Brush Size up and down.</p>\n<p>Scrollwheel + Ctrl - Brush Strength up and down.</p>\n<p>Hold Ctrl to erase.</p>\n"},
        {"ToolHelpText",
         "\n<p>Use the Left mouse button (LMB) to select an asset.</p>\n<p>Press DELETE to delete an asset.</p>\n<p>Q - Move asset</p>\n<p>W - Rotate asset</p>\n<p>E - Scale asset</p>\n<p>Move, rotate and scale while holding:</p>\n<p>Shift - To duplicate an asset</p>\n<p>Ctrl - Hold and use left mouse button (LMB) to select multiple assets</p>\n<p>S - Toggle snap to grid</p>\n<p>Ctrl - Hold to enable local transform. The transform gizmo will be relative to the\nobject.</p>\n<p>G - Create a block grid</p>\n<p>I - Show editor and world info</p>\n<br/>\n<p>Press SPACE to place a player model on the ground.\nThis will help you get a better sense of scale.</p>\n"},
        {"AssetsHelpText",
         "\n<p>Here you will fnd all the terrain assets to place in your terrain.\nMove them and change the colors.</p>\n<br/>\n<p><h3>Move</h3></p>\n<p>This will allow you to move placed assets on the terrain.\nThe asset list will open below when you use Move, Rotate or Scale.</p>\n<p><h3>Rotate</h3></p>\n<p>This will allow you to rotate any placed asset.\nThe asset list will open below when you use Move, Rotate or Scale.</p>\n<p><h3>Scale</h3></p>\n<p>This will allow you to scale the size of any placed asset.\nThe asset list will open below when you use Move, Rotate or Scale.</p>\n<p><h3>Asset Library</h3></p>\n<p>In this list you will fnd all the terrain props like rocks and trees\nto decorate your terrain with. Simply select any asset you want in the list\nand drag it out on the terrain.\nThe top bar is for categories; Trees, Rocks, Foliage, Manmade, Mod assets.</p>\n<p><h3>Properties</h3></p>\n<p>This window allows you to set the color of a placed asset\nas well as setting its exact position, rotation and scale.</p>\n<p><h3>Color</h3></p>\n<p>In the color window you select what color you want to paint your selected\nasset.</p>\n"},
        {"TerrainHeightHelpText",
         "\n<p>This is where you change the shape of the terrain ground.\nWhen selected, two windows will open.</p>\n<br/>\n<p><h3>Brush</h3></p>\n<p>The brush window lets you set the Strength of your brush as well as size and\nfalloff.</p>\n<p><h3>Terrain Brush</h3></p>\n<p>Terrain brush will let you select if you want to raise or flatten the ground.\nYou can also select the smooth brush to smooth out edges and shapes.</p>\n"},
        {"GroundTextureHelpText",
         "\n<p>Here you can select between 8 textures to paint on the terrain ground.\nIt's important to keep in mind that these textures are in numbered layers.\nSo the bottom texture in the list will always end up under the textures above.\nThe tile builder is designed to only be able to have 3 textures painted on\neach other, excluding the base grass texture. More textures than 3 in the\nsame place will create artifacts. This restriction is due to optimization.</p>\n<br/>\n<p><h3>Brush</h3></p>\n<p>The brush window lets you set the Strength of your brush as well as size and\nfalloff.</p>\n<p><h3>Asset Library</h3></p>\n<p>Here is where you select the texture you want to use when painting\nthe terrain.</p>\n"},
        {"GroundColorHelpText",
         "\n<p>Here is where you can paint the ground and texture with vertex colors.</p>\n<br/>\n<p><h3>Brush</h3></p>\n<p>The brush window lets you set the Strength of your brush as well as size and\nfalloff.</p>\n<p><h3>Color</h3></p>\n<p>In the color window you can select the color you want to paint the terrain with.</p>\n"},
        {"GrassClutterHelpText",
         "\n<p>Spray out grass and other clutter on the ground to decorate your terrain.</p>\n<br/>\n<p><h3>Brush</h3></p>\n<p>The brush window lets you set the Strength of your brush as well as size and\nfalloff.</p>\n<p><h3>Asset Library</h3></p>\n<p>In the asset library you can select the clutter you would like to use.\nYou can select multiple ones to place more than one type of clutter.</p>\n"},
    };
    // The language initialises the static once, even when two threads make the first call
    // together; later calls skip straight to this return.
    return texts;
}

}  // namespace tilebuilder
