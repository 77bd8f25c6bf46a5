/*
 * Starts the engine services, the document and the GUI in dependency order, then runs a loop that
 * turns window events and elapsed time into frames. Events pass through handleEvent to the GUI,
 * the key binding table and the document's cursor; the loop then updates the camera and the
 * document, draws the scene, lays the GUI over it and presents. A press that falls between two
 * frames holds back later cursor moves until a frame has used it. Document, GUI, camera and
 * binding table reach one another through callbacks that hold raw pointers, so the order of
 * creation and of release matters.
 */
#include "editor/Ordwright.h"

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>

#include <json/json.h>
#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/renderer/BillboardBatch.h"
#include "VorlixCommon/renderer/DebugDrawer.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/GLFrameDevice.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/SkyRenderable.h"
#include "editor/EditorGui.h"
#include "editor/EditorInterface.h"
#include "editor/FileManager.h"
#include "editor/GizmoMeshes.h"
#include "editor/GizmoRenderables.h"
#include "editor/KeyBindingTable.h"
#include "editor/OrdwrightAssetManager.h"
#include "editor/OrdwrightCharacter.h"
#include "editor/OrdwrightGrid.h"
#include "editor/SurfaceRenderable.h"
#include "editor/Terrain.h"
#include "editor/TerrainEntities.h"
#include "editor/TerrainSurface.h"
#include "editor/TileModels.h"
#include "editor/ToolSettings.h"
#include "TileEditorCommon/PlacedAssetDrawing.h"
#include "platform/window/Window.h"
#include "platform/window/WindowEvents.h"

namespace ordwright {

namespace {

// The debug console shows every channel but Profile.
constexpr std::uint32_t kConsoleMask = static_cast<std::uint32_t>(-3);

}  // namespace

// In a valid object the two settings treat a missing value differently: FOV keeps its default,
// while WorkingDir becomes an empty string. So {"FOV": 60} gives fov 60 and an empty folder, and
// an FOV of 60.5 or "60" is not an integer and leaves 45.
EditorConfiguration parseEditorConfiguration(const std::string& text, bool& parsed)
{
    EditorConfiguration configuration;
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // The root must be known to be an object before the lookups below, because jsoncpp raises an
    // error when an array or a number is indexed by a name. Text such as [1, 2] parses but still
    // counts as a failure here.
    parsed = !text.empty() && reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
    if (!parsed)
        return configuration;
    configuration.workingDir = root["WorkingDir"].isString() ? root["WorkingDir"].asString() : std::string();
    if (root["FOV"].isInt())
        configuration.fov = root["FOV"].asInt();
    return configuration;
}

// Without details the text is the frame rate line alone. The grid line comes last and has no line
// break, so without a grid the text ends after the cursor line.
std::string formatOverlay(const OverlayValues& values, bool details)
{
    std::ostringstream text;
    text << "FPS: " << values.frameRate << "\n";
    if (!details)
        return text.str();
    // Four significant digits, not four decimals: 12.3456 prints as 12.35, 1234.56 as 1235 and
    // 12345.6 as 1.235e+04. The integer values are not affected.
    text << std::setprecision(4);
    text << "Rendering Time CPU " << values.cpuMilliseconds << "\n";
    text << "Rendering Time GPU " << values.gpuMilliseconds << "\n\n";
    text << "Camera Position " << values.camera.x << " " << values.camera.y << " " << values.camera.z << "\n";
    text << "Cursor Position " << values.cursor.x << " " << values.cursor.y << " " << values.cursor.z << "\n";
    if (values.hasGrid)
        text << "Grid Spacing " << values.gridSpacing;
    return text.str();
}

// Both pointers are borrowed, not owned, and must outlive the editor. A null window counts as
// having the keyboard focus; a null GPU context makes initialize fail.
Ordwright::Ordwright(platform::Window* window, platform::gpu::GpuContext* gpu) : m_pWindow(window), m_pGpu(gpu) {}

// Does not call shutdown; it drops the references that shutdown leaves, and resetting a pointer
// that is already empty does nothing. The document goes first because its callbacks point at the
// GUI, the debug drawer and the directory manager.
Ordwright::~Ordwright()
{
    m_document.reset();
    m_gui.reset();
    m_editorGui.reset();
    m_directoryManager.reset();
    m_debugDrawer.reset();
    m_renderStateManager.reset();
    m_console.reset();
}

// Stops at the first service the editor can't do without and returns false, leaving what was made
// so far in place for shutdown and the destructor. m_bInitialized is set at the very end, so mouse
// events that arrive earlier do no more than store the cursor position.
bool Ordwright::initialize(int width, int height)
{
    // A log folder that cannot be made leaves the log on the console only.
    if (DirectoryManager::openLogFile("editor") != 0)
        std::fprintf(stderr, "The log folder ../Logs could not be made\n");
    m_console = std::make_shared<UTILS::Console>(kConsoleMask, kConsoleMask, 0);
    m_console->installAssertHook();
    logHighlighted("Initializing Logger");
    m_directoryManager = std::make_shared<DirectoryManager>();
    if (m_directoryManager->initialize() != 0)
        return false;
    // Must be registered before the expandPath calls below that use $EDITOR_DATA, for the
    // procedural settings, the gizmo meshes and the GUI folder.
    m_directoryManager->addPathVariable("$EDITOR_DATA", "../OrdwrightData");

    bool parsed = false;
    // A missing or broken editor.json is logged but doesn't end the start; the editor goes on with
    // the defaults, such as a field of view of 45.
    m_configuration = parseEditorConfiguration(readTextFile(m_directoryManager->expandPath("editor.json")), parsed);
    if (!parsed)
        LOG_ERROR("Failed to parse editor.json, did you set the WorkingDirectory to $(OutDir) in visual studio?");

    m_taskManager = std::make_unique<TaskManager>();
    logHighlighted("Initializing ResourceManager");
    m_resourceManager = std::make_unique<ResourceManager>(2);

    if (m_pGpu == nullptr)
        return false;
    m_renderer = std::make_unique<rend::GLRenderer>();
    if (!m_renderer->init(m_pGpu, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), false))
        return false;
    m_frameDevice = std::make_unique<rend::GLFrameDevice>(*m_renderer);
    m_renderStateManager = std::make_unique<rend::RenderStateManager>(m_renderer.get(), m_frameDevice.get());
    m_renderStateManager->init(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    rend::FrameSettings& settings = m_renderStateManager->settings();
    settings.fov = m_configuration.fov;
    settings.shadowResolution = settings.shadowQuality = settings.ssao = 3;
    settings.verticalSync = false;
    settings.fxaa = settings.dof = settings.bloom = settings.godrays = settings.dynamicLights = true;
    settings.dof = false;

    // The drawer is given a raw pointer to this shader, and the frame device a raw pointer to the
    // drawer. shutdown undoes the chain from the frame device's end.
    m_lineShader = std::make_unique<ShaderResource>("$GAME_DATA/Shaders/glsl/debugdrawer.glsl");
    m_lineShader->addPermutation("mainVS", "mainPS", {});
    m_debugDrawer = std::make_shared<DebugDrawer>();
    m_debugDrawer->init(m_lineShader.get());
    m_frameDevice->setDebugDrawer(m_debugDrawer.get());

    m_camera = EditorCamera(float(m_configuration.fov), float(width), float(height), glm::vec3(0.0f));
    // getCursorPosition runs first and fills x and y even for a point outside the viewport; the
    // second operand then turns its false into true. With the cursor at x = -5 the camera still
    // receives -5, so it can follow a drag past the viewport's edge. Before the first mouse event
    // the answer is false.
    m_camera.setCursorAccess({[this](int& x, int& y) { return getCursorPosition(x, y) || m_bCursorKnown; },
                              nullptr,
                              [](int action) { return KeyBindingTable::getInstance().isDown(action); }});
    m_sky = std::make_unique<rend::SkyRenderable>();
    ShaderResource* ground = m_resourceManager->addShader(MaterialManager::engineShaderPath("basic_material"));
    ground->addPermutation("mainVS", "mainDifAsgNor", {"GBUFFER"});
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();
    m_surfaceRenderable = std::make_unique<SurfaceRenderable>(ground);

    // Function objects are stored by key combination, not by action, so the default keys have to
    // be in place before bind. The functions and the focus test capture this editor while the
    // table belongs to the whole process, which is why shutdown resets it.
    KeyBindingTable& keys = KeyBindingTable::getInstance();
    keys.setDefaults();
    keys.setFocusTest([this] { return m_pWindow == nullptr || m_pWindow->hasKeyboardFocus(); });
    keys.bind(ReloadShaders, [this] { reloadShaders(); });
    keys.bind(ToggleWireframe, [this] { toggleWireframe(); });
    keys.bind(ToggleStatistics, [this] { toggleStatistics(); });

    m_document = std::make_shared<Terrain>();
    Terrain::Settings documentSettings;
    documentSettings.assetSets = "$GAME_DATA/Terrain/Database/assetsets.json";
    documentSettings.terrainMaterials = "$GAME_DATA/Terrain/Materials/terrainmaterials.json";
    documentSettings.clutter = "$GAME_DATA/Terrain/Database/clutter.json";
    documentSettings.blueprintFolder = m_directoryManager->expandPath("$SURVIVAL_DATA/LocalBlueprints");
    documentSettings.procedural = m_directoryManager->expandPath("$EDITOR_DATA/procedural.json");
    DirectoryManager* directories = m_directoryManager.get();
    // Holds a raw pointer to the directory manager, so the document must be released before it, as
    // the destructor does.
    documentSettings.expand = [directories](const std::string& path) { return directories->expandPath(path); };
    m_document->initialize(&m_camera, documentSettings);
    // The gizmo's handles are picked by their meshes when these load; without them by the
    // handles' simple shapes.
    m_gizmoMeshes = std::make_unique<GizmoMeshes>();
    if (m_gizmoMeshes->load(m_directoryManager->expandPath("$EDITOR_DATA/Mesh"))) {
        TerrainEntities* entities = m_document->getEntities().get();
        const GizmoMeshes* meshes = m_gizmoMeshes.get();
        const EditorCamera* camera = &m_camera;
        // The picker gets a segment and hands the mesh test a start and a direction, hence end -
        // origin. It keeps raw pointers to the entities, the meshes and the camera, all of which
        // must live as long as the picker may be called.
        entities->setGizmoPicker([entities, meshes, camera](int tool, const glm::vec3& origin, const glm::vec3& end,
                                                            bool frontHalf, glm::vec3& grab) {
            // Read anew at each pick, so the test follows the camera; the mesh test receives it
            // when frontHalf is set and null otherwise.
            const glm::mat4 view = camera->viewMatrix();
            return meshes->pick(tool, entities->gizmoTransform(), origin, end - origin, grab,
                                frontHalf ? &view : nullptr);
        });
    }
    // Needs the render state manager and the document from above: the drawing objects join
    // processor 0 and the tile models attach to the document.
    buildEntityDrawing();
    m_document->setSceneHook([this](bool sky, const glm::vec3& colour) { updateScene(sky, colour); });
    m_document->setLineSink([this](const glm::vec3& a, const glm::vec3& b, const glm::vec4& colour) {
        m_debugDrawer->drawLine(a, b, colour);
    });

    m_gui = std::make_unique<EditorInterface>();
    m_gui->initialize(m_document.get(), m_configuration.workingDir, documentSettings.blueprintFolder);
    m_editorGui = std::make_unique<EditorGui>();
    // If the GUI does not start, the widgets are not created but the editor carries on. Both GUI
    // objects exist in either case, so the null tests elsewhere don't tell whether it started.
    if (m_editorGui->start(width, height,
                           {g_tempFolder, g_fontCacheFolder, m_directoryManager->expandPath("$GAME_DATA/Gui"),
                            m_directoryManager->expandPath("$EDITOR_DATA/Gui")}))
        m_gui->createWidgets(width, height);
    EditorInterface* gui = m_gui.get();
    m_document->setConfirmation([gui](const std::string& question, std::function<void()> proceed) {
        gui->askQuestion(question, std::move(proceed));
    });
    // This is how an agreed quit reaches the frame loop: requestQuit only asks, and the loop ends
    // once this handler has cleared the flag.
    m_gui->setQuitHandler([this] { m_bRunning = false; });
    m_document->setInterface(m_gui.get());
    m_document->fillLibraries();
    m_bInitialized = true;
    return true;
}

// Makes the drawing side of the document's objects: gizmo handles, icon rings, tile models and
// placed assets. They share processor 0 with the sky and the surface, so shutdown has to release
// them before the render state manager that owns it.
void Ordwright::buildEntityDrawing()
{
    // The gizmo's handles, shaded: every variant the hover can ask for is compiled up front.
    ShaderResource* editor = m_resourceManager->addShader(MaterialManager::engineShaderPath(GizmoRenderables::kShaderFile));
    // Two handle values, each with and without hover, make four permutations of the tool shader.
    for (int handle : {0, 3}) {
        for (bool hovered : {false, true})
            editor->addPermutation("texturedToolVS", "texturedToolPS", GizmoRenderables::definesFor(handle, hovered));
    }
    editor->addPermutation("linesVS", "linesPS", {});
    ShaderResource* billboard = m_resourceManager->addShader(MaterialManager::engineShaderPath("billboard"));
    billboard->addPermutation("mainVS", "mainPS", {});
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();
    const std::array<MeshResource*, 3> meshes = {
        m_resourceManager->loadMesh(3, "$EDITOR_DATA/Mesh/move tool.fbx"),
        m_resourceManager->loadMesh(3, "$EDITOR_DATA/Mesh/rotationtool.fbx"),
        m_resourceManager->loadMesh(3, "$EDITOR_DATA/Mesh/scaletool.fbx")};
    m_gizmoRenderables = std::make_unique<GizmoRenderables>();
    TextureResource* toolTexture = m_resourceManager->loadTexture("$EDITOR_DATA/Mesh/tool texture.tga", 7, 0);
    // The handles' texture is tiny; waiting for it keeps the first frames from drawing them black.
    m_resourceManager->finishTextureLoads();
    m_gizmoRenderables->build(meshes, toolTexture, editor);
    m_gizmoRenderables->buildRingOutline();
    m_gizmoRenderables->addTo(m_renderStateManager->processor(0));

    m_icons = std::make_unique<rend::BillboardBatch>();
    m_icons->m_pProcessor = &m_renderStateManager->processor(0);
    m_icons->init(m_resourceManager->loadTextureArray({"$EDITOR_DATA/Mesh/ring.png"}, std::uint32_t(-1), std::uint32_t(-1), 7),
                  0x800000, nullptr);
    m_tileModels = std::make_unique<TileModels>(m_renderStateManager->processor(0));
    m_tileModels->attach(*m_document);
    m_assetDrawing = std::make_unique<tilebuilder::PlacedAssetDrawing>(&m_renderStateManager->processor(0));
}

// The document calls this through its scene hook. Colour and flag are stored before the null test,
// so they are kept even when there is no sky to switch; renderFrame uses the colour to clear the
// next frame.
void Ordwright::updateScene(bool sky, const glm::vec3& colour)
{
    m_sceneColour = colour;
    m_bSky = sky;
    if (!m_sky || !m_renderStateManager)
        return;
    if (sky)
        m_sky->addTo(m_renderStateManager->processor(0));
    else
        m_sky->remove();
}

// The command line is taken as the path of a list of tiles to convert. The editor does not exit
// after converting but goes on into the frame loop. shutdown is not called here, neither after the
// loop nor after a failed start.
void Ordwright::run(int width, int height, const std::string& commandLine)
{
    if (!initialize(width, height))
        return;
    if (!commandLine.empty())
        convertTiles(commandLine);
    // A start without a converted tile opens a new tile of the New dialog's first size.
    if (!m_document->isEntitiesActive())
        m_gui->getFileManager().newTile({2, 2, 0, {}, ""});
    mainLoop();
}

// Uses the GUI's file manager and therefore needs a finished initialize. One failing tile doesn't
// stop the rest: of three names where the second does not load, two are converted and the result
// is 2. A list that can't be opened gives 0, the same as a list without a single success.
int Ordwright::convertTiles(const std::string& listPath)
{
    std::ifstream list(listPath);
    if (!list)
        return 0;
    FileManager& files = m_gui->getFileManager();
    int converted = 0;
    std::string line;
    while (std::getline(list, line)) {
        // getline removes the line feed but can leave the carriage return of a Windows line
        // ending, which would become part of the file name. It is cut before the empty test so
        // that a blank line ending this way is skipped too.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        logInfo("Attempting to convert ", line);
        // A tile that does not load is never written over: its file stays as it was.
        if (!files.load(line)) {
            LOG_ERROR("Could not convert ", line, ": it did not load");
            continue;
        }
        if (!files.save(line)) {
            LOG_ERROR("Could not convert ", line, ": it could not be saved");
            continue;
        }
        ++converted;
    }
    return converted;
}

// Answers whether the cursor is inside the camera's viewport. With a width of 800, x = 799 is
// inside and 800 is not. Outside, x and y are still written, which the camera's cursor access
// relies on; while the position is unknown they stay untouched.
bool Ordwright::getCursorPosition(int& x, int& y) const
{
    if (!m_bCursorKnown)
        return false;
    x = m_iCursorX;
    y = m_iCursorY;
    return x >= 0 && y >= 0 && float(x) < m_camera.width() && float(y) < m_camera.height();
}

void Ordwright::onResize(int width, int height)
{
    // A minimised window can report a size of 0 by 0. The last usable size is kept, so width and
    // height stay valid divisors for the cursor.
    if (width <= 0 || height <= 0)
        return;
    // The renderer and its state manager are resized when the size really differs. The GUI and the
    // camera take the size each time, and the camera's size sets the bounds getCursorPosition
    // tests.
    if (m_renderStateManager && (m_renderStateManager->width() != std::uint32_t(width) ||
                                 m_renderStateManager->height() != std::uint32_t(height))) {
        m_renderer->resize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        m_renderer->setViewport(0.0f, 0.0f, float(width), float(height));
        m_renderStateManager->resize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }
    if (m_editorGui)
        m_editorGui->resize(width, height);
    m_camera.setViewport(float(width), float(height));
}

// The two listeners filter separately: a scan code of 0 keeps the key from the GUI, and a virtual
// key outside 1 to 255 keeps it from the bindings, whose state array has 256 entries.
void Ordwright::onKeyDown(std::uint32_t virtualKey, std::uint32_t scanCode)
{
    if (m_editorGui && scanCode != 0)
        m_editorGui->keyPress(scanCode);
    if (virtualKey == 0 || virtualKey > 255)
        return;
    KeyBindingTable& keys = KeyBindingTable::getInstance();
    // The key is recorded as held before its shortcut is dispatched, so a function that runs now
    // and polls the table finds it down.
    keys.press(virtualKey);
    keys.onKeyDown(static_cast<std::int32_t>(virtualKey));
}

// Uses the same two filters as onKeyDown, so a key that was reported down to a listener is
// reported up to it as well. The table may delay the release until endFrame.
void Ordwright::onKeyUp(std::uint32_t virtualKey, std::uint32_t scanCode)
{
    if (m_editorGui && scanCode != 0)
        m_editorGui->keyRelease(scanCode);
    if (virtualKey == 0 || virtualKey > 255)
        return;
    KeyBindingTable::getInstance().release(virtualKey);
}

void Ordwright::onMouseButton(int button, bool down)
{
    int x = 0, y = 0;
    if (!m_bInitialized || !getCursorPosition(x, y) || (button != 0 && button != 1))
        return;
    if (m_editorGui)
        down ? m_editorGui->mousePress(x, y, button) : m_editorGui->mouseRelease(x, y, button);
    KeyBindingTable& keys = KeyBindingTable::getInstance();
    // Mouse buttons share the table with the keys: button 0 becomes virtual key 1 (left) and
    // button 1 becomes 2 (right). Actions can thus be bound to either kind.
    down ? keys.press(button == 0 ? 1 : 2) : keys.release(button == 0 ? 1 : 2);
    if (down)
        m_bPressUnseen = true;
}

// Stores the position first, even before initialize has finished or outside the viewport, so later
// queries and the replay in mainLoop have the newest one. A position outside the viewport leaves
// the document's cursor as it was.
void Ordwright::onMouseMove(int x, int y)
{
    m_iCursorX = x;
    m_iCursorY = y;
    m_bCursorKnown = true;
    int cx = 0, cy = 0;
    if (!m_bInitialized || !getCursorPosition(cx, cy))
        return;
    // The GUI is told before the early return below, so its pointer keeps moving while the
    // document's cursor is held back. The wheel goes along as a running total, not as a change.
    const bool overGui = m_editorGui && m_editorGui->mouseMove(x, y, m_iWheelPosition);
    // Until a frame has seen a press, the document's cursor stays where it happened: a quick
    // click and a move away between two frames still act on the clicked spot.
    if (m_bPressUnseen) {
        m_bCursorDue = true;
        return;
    }
    // Over a window of the GUI the pointer is not in the scene.
    if (overGui) {
        m_document->setCursor(false, 0.0f, 0.0f);
        return;
    }
    const bool looking = KeyBindingTable::getInstance().isDown(CameraLook);
    // The document takes the position as a fraction of the viewport: x = 400 in a width of 800 is
    // 0.5. While the camera look key is held the cursor is passed as inactive.
    m_document->setCursor(!looking, float(x) / m_camera.width(), float(y) / m_camera.height());
}

// The GUI has the first claim; if it reports the pointer as its own, the brush stays unchanged.
// Otherwise, with a brush tool, a notch changes the size by 1, or the opacity by 0.01 while the
// modifier is held: three notches up add 0.03.
void Ordwright::onMouseWheel(int notches)
{
    int x = 0, y = 0;
    if (!m_bInitialized || !getCursorPosition(x, y))
        return;
    m_iWheelPosition += notches;
    if (m_editorGui && m_editorGui->mouseMove(x, y, m_iWheelPosition))
        return;
    ToolSettings& tools = *m_document->getToolSettings();
    if (!isBrushTool(tools.tool))
        return;
    if (KeyBindingTable::getInstance().isDown(ToolModifier))
        m_gui->setBrushOpacity(tools.opacity + 0.01f * float(notches));
    else
        m_gui->setBrushSize(tools.brushSize + float(notches));
}

void Ordwright::reloadShaders()
{
    if (!m_resourceManager)
        return;
    logInfo("Reloading shaders");
    m_resourceManager->reloadShaders();
    // The line shader was created here and not through the resource manager, so the reload above
    // doesn't reach it.
    if (m_lineShader) {
        m_lineShader->reload();
        if (rend::GLDevice* device = rend::GLDevice::getCurrent())
            device->finishShaderCompiles();
    }
}

void Ordwright::toggleWireframe()
{
    m_bWireframe = !m_bWireframe;
    if (m_renderer)
        m_renderer->setWireframe(m_bWireframe);
}

// Runs for each event of a batch before the frame is computed, so it records state and leaves
// drawing to the loop. Ending the editor means clearing m_bRunning, which mainLoop tests after the
// batch.
void Ordwright::handleEvent(const platform::Event& event)
{
    using platform::EventType;
    switch (event.type) {
    case EventType::Quit:
        // Closing the last window also brings a quit request right behind it; the close has
        // already been answered. Any other (a signal) ends the editor.
        if (!m_bCloseInBatch) {
            if (m_gui)
                m_gui->quitWithoutAsking();
            m_bRunning = false;
        }
        break;
    case EventType::CloseRequested:
        // Unsaved work is asked about first.
        m_bCloseInBatch = true;
        // With a GUI the loop keeps running so that the question can be drawn and answered.
        // Without one there is nobody to ask, and the loop ends at once.
        if (m_gui)
            m_gui->requestQuit();
        else
            m_bRunning = false;
        break;
    case EventType::Resized:
        onResize(event.size.width, event.size.height);
        break;
    case EventType::FocusGained:
    case EventType::FocusLost:
        // A key let go while another window has the focus sends no key-up here and would seem held
        // for good, so the states are cleared on both changes.
        KeyBindingTable::getInstance().clearKeyStates();
        break;
    case EventType::KeyDown:
    case EventType::KeyUp: {
        // The bindings know the left and right Shift, Control and Alt apart.
        std::uint32_t vk = event.key.virtualKey;
        // Windows reports the general codes 0x10, 0x11 and 0x12. The extended flag marks right
        // Control and right Alt but not right Shift, which is told by its scan code 0x36: 0x10
        // with 0x36 becomes 0xA1, any other Shift 0xA0, the table's kLeftShift.
        if (vk == 0x10)
            vk = event.key.scanCode == 0x36 ? 0xA1 : 0xA0;
        else if (vk == 0x11)
            vk = event.key.extended ? 0xA3 : 0xA2;
        else if (vk == 0x12)
            vk = event.key.extended ? 0xA5 : 0xA4;
        if (event.type == EventType::KeyDown) {
            // A held key repeats for the GUI's edit boxes only.
            if (event.key.repeat) {
                if (m_editorGui)
                    m_editorGui->keyPress(event.key.scanCode);
            } else {
                onKeyDown(vk, event.key.scanCode);
            }
        } else {
            onKeyUp(vk, event.key.scanCode);
        }
        break;
    }
    case EventType::TextInput:
        if (m_editorGui)
            m_editorGui->text(event.text.utf8);
        break;
    case EventType::MouseMove:
        onMouseMove(event.mouseMove.x, event.mouseMove.y);
        break;
    case EventType::MouseButtonDown:
    case EventType::MouseButtonUp:
        // The button event's own position is applied first, so a press acts where it happened. The
        // order matters: onMouseButton sets m_bPressUnseen, after which onMouseMove no longer
        // moves the document's cursor.
        onMouseMove(event.mouseButton.x, event.mouseButton.y);
        onMouseButton(static_cast<int>(event.mouseButton.button), event.type == EventType::MouseButtonDown);
        break;
    case EventType::MouseWheel:
        // Whole notches are passed on; a part of a notch is cut off towards zero.
        onMouseWheel(event.mouseWheel.delta / platform::WheelNotch);
        break;
    default:
        break;
    }
}

// Drains the events, then lets a pass become a frame if enough time has gone by: camera,
// resources, document, release of held input, scene, GUI, present. Needs a successful initialize,
// since document, GUI and resource manager are used without a test.
void Ordwright::mainLoop()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    int frames = 0;
    float accumulated = 0.0f, cpuSum = 0.0f;
    OverlayValues overlay;
    platform::Event event;
    while (true) {
        m_bCloseInBatch = false;
        while (platform::pollEvent(event))
            handleEvent(event);
        // Tested between events and frame, so a quit among the events ends the loop without
        // another frame, while stop() called during a frame lets that frame finish.
        if (!m_bRunning)
            break;
        const Clock::time_point now = Clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        // Frames are at least 1 ms apart; the loop polls without sleeping.
        if (dt < 0.001f)
            continue;
        // Moves on for real frames alone, so the time of skipped passes adds up: passes at 0.4 and
        // 0.8 ms are skipped and the one at 1.2 ms gets dt = 0.0012.
        last = now;
        ++frames;
        ++m_uFrames;
        accumulated += dt;
        // Averages over a little more than a second: 60 frames with a sum of 300 ms show 60 FPS
        // and 5 ms. frames was just raised, so the division is never by zero. The present frame is
        // counted here, but its drawing time goes into the next sum.
        if (accumulated >= 1.0f) {
            overlay.frameRate = frames;
            overlay.cpuMilliseconds = cpuSum / float(frames);
            overlay.gpuMilliseconds = 0.0f;
            frames = 0;
            cpuSum = 0.0f;
            accumulated = 0.0f;
        }
        KeyBindingTable& keys = KeyBindingTable::getInstance();
        const bool look = (m_pWindow == nullptr || m_pWindow->hasKeyboardFocus()) && !keys.textInputActive &&
                          keys.isDown(CameraLook);
        // The document holds a pointer to this camera, so the camera moves first and the
        // document's update works with this frame's view.
        m_camera.update(dt, look);
        // Textures loaded in the background become usable here.
        m_resourceManager->update();
        m_document->update(dt);
        // Comes after the camera and the document have polled the keys; any earlier, a quick click
        // would be released before they saw it.
        keys.endFrame();
        m_bPressUnseen = false;
        // Replays a move that was held back for a press, with the latest position; those in
        // between are dropped. m_bPressUnseen has to be cleared first, or onMouseMove would hold
        // the move back again.
        if (m_bCursorDue) {
            m_bCursorDue = false;
            onMouseMove(m_iCursorX, m_iCursorY);
        }
        // The measured time covers renderFrame alone, not the GUI's drawing or the present.
        const Clock::time_point t0 = Clock::now();
        renderFrame(dt);
        cpuSum += std::chrono::duration<float, std::milli>(Clock::now() - t0).count();
        if (m_editorGui)
            m_editorGui->draw();
        if (m_renderer)
            m_renderer->present();
        overlay.camera = m_camera.position();
        overlay.cursor = m_document->getCursorWorldPosition();
        const int gridId = m_document->getEntities()->gridId();
        overlay.hasGrid = gridId > 0;
        overlay.gridSpacing = overlay.hasGrid ? m_document->getEntities()->grid().spacing() : 0;
        // Set after the present, so the text appears with the next frame.
        m_gui->setInfoText(formatOverlay(overlay, m_bShowStatistics));
    }
}

// Brings the drawing objects in line with the document before each frame. The icon batch is
// emptied and filled again, with ids counting from 0, so an object that has gone needs no removal
// of its own.
void Ordwright::drawEntities()
{
    TerrainEntities& entities = *m_document->getEntities();
    m_icons->clear();
    std::uint32_t iconId = 0;
    for (const TerrainEntities::Icon& icon : entities.icons()) {
        rend::Billboard ring;
        for (int c = 0; c < 3; ++c) {
            ring.position[c] = icon.position[c];
            ring.colour[c] = icon.colour[c];
        }
        ring.index = 0;
        ring.colour[3] = 1.0f;
        ring.size[0] = ring.size[1] = 1.0f;
        m_icons->add(iconId++, ring);
    }
    m_icons->update();
    m_assetDrawing->sync(entities.assetManager().placements());
    m_tileModels->preRender(entities);
    const int tool = m_document->getToolSettings()->tool;
    // The gizmo needs three things at once: a gizmo to show, a primary object and a gizmo tool.
    // update is called even when one is missing, with tool 0, so that handles from the last frame
    // don't linger.
    const bool shown = entities.shownGizmo() != 0 && entities.primaryId() > 0 && isGizmoTool(tool);
    m_gizmoRenderables->update(shown ? tool : 0, entities.hoveredHandle(), entities.gizmoTransform());
}

// Does nothing once shutdown has released the render state manager. Before that it needs the
// document and the drawing objects from initialize.
void Ordwright::renderFrame(float dt)
{
    if (!m_renderStateManager)
        return;
    // Asked anew each frame, so opening or closing a surface needs no notice to the renderer.
    if (m_document->isSurfaceActive())
        m_surfaceRenderable->follow(*m_document->getSurface(), m_renderStateManager->processor(0));
    else
        m_surfaceRenderable->remove();
    drawEntities();
    rend::ViewParams params;
    params.clearColour = m_sceneColour;
    params.nearDistance = m_camera.nearPlane();
    params.farDistance = m_camera.farPlane();
    params.width = m_renderStateManager->width();
    params.height = m_renderStateManager->height();
    m_renderStateManager->setCameraPosition(m_camera.position());
    // The frame draws with the engine's own depth convention; the camera's projection matrix
    // (0 to 1 depth) serves its picking rays.
    m_renderStateManager->renderFrame(m_camera.viewMatrix(), m_renderStateManager->makeGameProjection(m_camera.fov()),
                                      params, dt);
}

// Releases users before what they use. Pointers are tested before they are followed, so it also
// copes with an initialize that stopped early. The document and GUI objects themselves stay until
// the destructor.
void Ordwright::shutdown()
{
    if (m_document) {
        m_document->shutdown();
    }
    // The GUI goes before the device that draws it.
    if (m_gui)
        m_gui->destroyWidgets();
    if (m_editorGui)
        m_editorGui->shutdown();
    if (m_surfaceRenderable)
        m_surfaceRenderable->remove();
    // These are or have been attached to processor 0 of the render state manager, so they go while
    // it still exists.
    m_surfaceRenderable.reset();
    m_sky.reset();
    m_gizmoRenderables.reset();
    m_icons.reset();
    m_assetDrawing.reset();
    m_tileModels.reset();
    // The frame device holds a raw pointer to the drawer, which would dangle after the reset
    // below.
    if (m_frameDevice)
        m_frameDevice->setDebugDrawer(nullptr);
    m_debugDrawer.reset();
    m_lineShader.reset();
    m_renderStateManager.reset();
    m_frameDevice.reset();
    // Comes after the objects that use its meshes, textures and shaders, and before the renderer
    // goes.
    if (m_resourceManager)
        m_resourceManager->cleanup();
    m_resourceManager.reset();
    m_renderer.reset();
    m_taskManager.reset();
    // The table outlives the editor, and its function objects captured this; left in place, a
    // later key press would call into a destroyed object.
    KeyBindingTable::getInstance().reset();
}

}  // namespace ordwright
