// The tile editor classes come with the world builder; the library already links both programs.
namespace tilebuilder {
int tileEditorLibraryVersion() { return 1; }
}
