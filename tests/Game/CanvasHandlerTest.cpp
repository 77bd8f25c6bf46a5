// Model previews drawn into GUI canvases and saved as pictures, on the real GUI platform and a
// headless GL context: what lands in the canvas texture and in the files, the order of saves,
// resizing, and the cases that must not crash (empty widgets, missing textures).
#include <cstdlib>
#include <filesystem>

#include <MyGUI.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "GuiTestSupport.h"
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/BuiltInGeometry.h"
#include "VorlixCommon/renderer/CanvasHandler.h"
#include "VorlixCommon/renderer/GuiDeviceTexture.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/Gui/Platform/GuiImageLoader.h"
#include "game/Settings/GameSettings.h"
#include "support/RenderingRequired.h"

namespace {

// Size of the headless context, the renderer and the GUI alike. The largest canvas a test makes,
// 200 by 150 placed at (10, 10), still fits inside it.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Packed with red in the highest byte: 0x143CC8FF splits into 0x14 = 20, 0x3C = 60, 0xC8 = 200 and
// alpha 0xFF = 255. The tests spell these channels out again as plain numbers, so a new colour
// here means new expectations there.
constexpr std::uint32_t kBackgroundTop = 0x143CC8FF;     // (20, 60, 200)
constexpr std::uint32_t kBackgroundBottom = 0x1EA028FF;  // (30, 160, 40)

using Rgba = std::array<int, 4>;

// Compares channel by channel, alpha included, and the tolerance itself still passes: against 20,
// a value of 23 is near and 24 is not. That leaves room for rounding on the way through the GPU.
bool near(const Rgba& actual, const Rgba& expected, int tolerance = 3)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance) return false;
    return true;
}

std::string show(const Rgba& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
        std::to_string(c[3]) + ")";
}

// The front face of the preview block, lit by the block shader's fixed sun: clearly orange.
bool isBlock(const Rgba& c) { return c[0] > 150 && c[1] > 80 && c[1] < 140 && c[2] < 70 && c[3] == 255; }

// RGBA texels of a device texture, row 0 on top.
struct Texels {
    // A width of 0 marks a read that failed, so tests check it before they sample with at().
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
    // At a fraction of the width and height.
    Rgba at(float fx, float fy) const
    {
        // The clamp keeps a fraction of 1.0 on the last texel instead of one past it. At a width
        // of 128, 0.5 gives x = 64 and 0.95 gives x = 121. The picture must not be empty, as there
        // is no last texel to clamp to.
        const int x = std::min(width - 1, static_cast<int>(fx * width));
        const int y = std::min(height - 1, static_cast<int>(fy * height));
        // Rows follow each other without padding, four bytes a texel: x = 3, y = 3 at a width of
        // 64 gives (3 * 64 + 3) * 4 = 780.
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
};

// Works on whatever texture the canvas holds at the moment, so a frame() or a direct update has to
// come first. A canvas without a texture, or with one of another type, ends as an empty result
// rather than a crash, because dynamic_cast turns both into null.
Texels readCanvas(MyGUI::Canvas& canvas)
{
    Texels texels;
    auto* source = dynamic_cast<rend::GuiDeviceTexture*>(canvas.getTexture());
    rend::GLTexture* texture = source != nullptr ? source->getDeviceTexture() : nullptr;
    // Width and height are filled in only after the read succeeded, which is what lets callers
    // take a width of 0 as failure.
    if (texture == nullptr || !texture->readBack(0, 0, texels.bytes)) return texels;
    texels.width = texture->getDescription().width;
    texels.height = texture->getDescription().height;
    return texels;
}

// An image file as RGBA texels, row 0 on top.
Texels readPicture(const std::string& path)
{
    Texels texels;
    GuiImage image;
    std::string error;
    // EXPECT records a failed load but does not leave the function, so the caller's size checks
    // still run on whatever the image holds.
    EXPECT_TRUE(GuiImageLoader().loadImage(path, image, &error)) << error;
    texels.width = image.width;
    texels.height = image.height;
    texels.bytes.resize(image.bgra.size());
    // The loader delivers blue first while Texels holds red first, so bytes 0 and 2 of each texel
    // change places; green and alpha stay. The condition i + 3 < size stops before a last texel
    // that is not complete.
    for (std::size_t i = 0; i + 3 < image.bgra.size(); i += 4) {
        texels.bytes[i] = image.bgra[i + 2];
        texels.bytes[i + 1] = image.bgra[i + 1];
        texels.bytes[i + 2] = image.bgra[i];
        texels.bytes[i + 3] = image.bgra[i + 3];
    }
    return texels;
}

// Builds a context, renderer, GUI, shaders and a small scene for each test. Tests make their own
// handler and canvas from these, call frame() to have the canvas drawn, then read the texture or
// the saved file back.
class CanvasHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        auto context = platform::gpu::createHeadlessContext(kWidth, kHeight, {}, &error);
        if (!context) VORLIX_SKIP_OUTSIDE_CI("no GL context: " << error);
        m_gpu = std::make_unique<guitest::TestGpu>();
        m_gpu->m_context = std::move(context);
        m_gpu->m_renderer = std::make_unique<rend::GLRenderer>();
        ASSERT_TRUE(m_gpu->m_renderer->init(m_gpu->m_context.get(), kWidth, kHeight, false));
        // The cache folder is a global, so its old value is kept for TearDown before it is pointed
        // into this test's own data folder.
        m_previousCache = g_cacheFolder;
        g_cacheFolder = m_data.root() + "/Cache";

        m_gui = std::make_unique<GuiSystem>(guitest::guiServices(m_data, m_settings));
        ASSERT_TRUE(m_gui->startGui(kWidth, kHeight));

        std::filesystem::create_directories(std::filesystem::path(backgroundPath()).parent_path());
        // Rows 0 to 31 get the top colour and rows 32 to 63 the bottom one. Two different halves
        // make an upside-down result visible, which a single colour would hide.
        ASSERT_TRUE(restest::writeImage(backgroundPath(), 64, 64,
                                        [](int, int y) { return y < 32 ? kBackgroundTop : kBackgroundBottom; }, 32,
                                        FIF_PNG));
        m_resources = std::make_unique<ResourceManager>(2);
        m_resources->addShader(MaterialManager::engineShaderPath("post_copy"))->addPermutation("mainVS", "mainPS", {});
        m_blockShader = std::make_unique<ShaderResource>("$GAME_DATA/Shaders/glsl/instanced_block.glsl");
        // The define has to match the one makeHandler() passes to the handler, since the block's
        // own shader description carries an empty define list.
        m_blockShader->addPermutation("mainVS", "mainPS", {"PREVIEW"});
        // Compiles are finished here because many checks look at the very first frame a test
        // draws.
        device().finishShaderCompiles();

        // One block straight ahead of the identity camera, its front face towards it, and a larger
        // one behind it, tilted so that the face seen through the centre is a dark one: without
        // the depth test the far block, drawn second, would cover the near one.
        m_processor = std::make_unique<rend::RenderableProcessor>(m_gpu->m_renderer.get(), 1);
        m_cube = rend::createCubeVertexBuffer(0.5f, 0.5f, 0.5f);
        m_block = std::make_unique<rend::Renderable>(true, 1, 1);
        m_block->m_uFlags |= rend::RENDERABLE_INSTANCE_MATRIX;
        rend::SubMesh& subMesh = m_block->m_lods[0].subMeshes[0];
        subMesh.shaderDesc = {"mainVS", "mainPS", {}, m_blockShader.get()};
        subMesh.vertexStream = m_cube;
        // Both blocks are instances of one renderable, so the count and the number of transforms
        // must agree. Instance 0 is the near block at depth 3, instance 1 the far one at depth 7
        // and three times as large.
        m_block->m_uInstanceCount = 2;
        m_block->m_transforms.resize(2);
        m_block->m_transforms[0].setPosition({0.0f, 0.0f, -3.0f});
        m_block->m_transforms[1].setPosition({0.0f, -0.5f, -7.0f});
        m_block->m_transforms[1].setScale({3.0f, 3.0f, 3.0f});
        m_block->m_transforms[1].setRotation(glm::angleAxis(glm::radians(-45.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
        m_processor->addRenderable(m_block.get(), 0x80);
        m_processor->updateVisibility();
    }

    // Users go before what they use: the processor before the block, the block before its vertex
    // buffer and shader, and the GPU last, as the GL objects need its context. GoogleTest also
    // runs this after a skipped or failed SetUp, when later members are still null.
    void TearDown() override
    {
        // The processor was given a plain pointer to the block, so the block is taken out while
        // both still exist. The mask has every bit set and so includes the 0x80 it was added
        // under.
        if (m_processor) m_processor->removeRenderable(m_block.get(), 0xFFFFFFFF);
        m_processor.reset();
        m_block.reset();
        // No smart pointer owns this buffer, so it is destroyed by hand, after the block that
        // refers to it and while the device still exists.
        if (m_cube != nullptr) rend::PipelineState::destroy(m_cube);
        m_blockShader.reset();
        m_resources.reset();
        m_gui.reset();
        m_gpu.reset();
        if (!m_previousCache.empty() || !g_cacheFolder.empty()) g_cacheFolder = m_previousCache;
    }

    rend::GLDevice& device() { return *m_gpu->m_renderer->getDevice(); }
    std::string backgroundPath() const { return m_data.gameData() + "/Textures/Gui/steam_preview_background.png"; }

    // The handler receives plain pointers to the fixture's renderer and processor. Tests keep it
    // in a local variable, so it is gone before TearDown releases them.
    std::unique_ptr<CanvasHandler> makeHandler()
    {
        CanvasHandler::Services services;
        services.renderer = m_gpu->m_renderer.get();
        services.processor = m_processor.get();
        auto handler = std::make_unique<CanvasHandler>(services);
        handler->m_extraDefines = {"PREVIEW"};
        return handler;
    }

    // The GUI owns the widget; tests use the pointer but never delete it.
    MyGUI::Canvas* makeCanvas(int width, int height)
    {
        return MyGUI::Gui::getInstance().createWidget<MyGUI::Canvas>("PanelSkin", MyGUI::IntCoord(10, 10, width, height),
                                                                      MyGUI::Align::Default, "Main");
    }

    // One GUI frame: canvases that asked for an update get their event in it.
    void frame() { m_gpu->showFrame(*m_gui, 0.0f, 0.0f, 0.0f); }

    guitest::GuiDataFolder m_data;
    GameSettings m_settings;
    std::unique_ptr<guitest::TestGpu> m_gpu;
    std::unique_ptr<GuiSystem> m_gui;
    std::unique_ptr<ResourceManager> m_resources;
    std::unique_ptr<ShaderResource> m_blockShader;
    std::unique_ptr<rend::RenderableProcessor> m_processor;
    std::unique_ptr<rend::Renderable> m_block;
    rend::PipelineState* m_cube = nullptr;
    std::string m_previousCache;
};

// Draws the same canvas three times: with background, without it, and with the view moved aside.
// Each new attachCanvas() replaces the previous attachment with no detach in between.
TEST_F(CanvasHandlerTest, PreviewIsDrawnIntoTheCanvasOverTheBackground)
{
    auto handler = makeHandler();
    MyGUI::Canvas* canvas = makeCanvas(128, 96);
    handler->attachCanvas(canvas, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8, true);
    frame();

    const Texels texels = readCanvas(*canvas);
    ASSERT_GT(texels.width, 0);
    EXPECT_TRUE(isBlock(texels.at(0.5f, 0.5f))) << show(texels.at(0.5f, 0.5f));
    // At 0.05 and 0.95 the samples lie far from both the block in the middle and the colour change
    // at half height, so blending there cannot disturb them.
    EXPECT_TRUE(near(texels.at(0.05f, 0.05f), {20, 60, 200, 255})) << "top of the background on top "
                                                                    << show(texels.at(0.05f, 0.05f));
    EXPECT_TRUE(near(texels.at(0.95f, 0.95f), {30, 160, 40, 255})) << show(texels.at(0.95f, 0.95f));

    // Without the background only the block is drawn over the cleared texture.
    handler->attachCanvas(canvas, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8, false);
    frame();
    const Texels plain = readCanvas(*canvas);
    EXPECT_TRUE(isBlock(plain.at(0.5f, 0.5f))) << show(plain.at(0.5f, 0.5f));
    // Alpha matters here as much as colour: 0 shows that the canvas stays transparent around the
    // block.
    EXPECT_TRUE(near(plain.at(0.05f, 0.05f), {0, 0, 0, 0})) << show(plain.at(0.05f, 0.05f));

    // A camera moved to the side leaves the centre to the background.
    handler->attachCanvas(canvas, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8, true);
    // Both blocks sit at x = 0, so a view that was ignored would leave the centre orange and fail
    // the check below.
    handler->setView(glm::translate(glm::mat4(1.0f), glm::vec3(-5.0f, 0.0f, 0.0f)), 45.0f);
    frame();
    const Texels moved = readCanvas(*canvas);
    EXPECT_FALSE(isBlock(moved.at(0.5f, 0.5f))) << show(moved.at(0.5f, 0.5f));

    // The result tells whether something was attached: the first call lets go of the canvas and
    // its texture, the second finds nothing left to do.
    EXPECT_TRUE(handler->detachCanvas());
    EXPECT_FALSE(handler->detachCanvas());
    EXPECT_EQ(canvas->getTexture(), nullptr);
}

TEST_F(CanvasHandlerTest, SavesAreWrittenInRequestOrderAndTheirIdsComeBackInOrder)
{
    auto handler = makeHandler();
    MyGUI::Canvas* canvas = makeCanvas(64, 64);
    handler->attachCanvas(canvas, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8, true);
    // An id of 0 means that no save has finished, which is why the ids of real requests begin at
    // 1.
    EXPECT_EQ(handler->popFinishedRequest(), 0u);

    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        bool background;
        FREE_IMAGE_FORMAT type;
    };
    // The first and third sizes differ from the 64 by 64 canvas, so a save made at canvas size
    // would be noticed. The picture without a background is not the JPEG, because that format has
    // no alpha to check.
    const Case cases[] = {{"first.png", 96, 64, true, FIF_PNG},
                          {"second.jpg", 64, 64, true, FIF_JPEG},
                          {"third.tga", 48, 80, false, FIF_TARGA}};
    std::uint32_t expectedId = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(handler->requestSave(c.width, c.height, m_data.root() + "/" + c.name, c.background), expectedId);
        ++expectedId;
    }
    EXPECT_EQ(handler->popFinishedRequest(), 0u) << "nothing is saved before the next canvas update";
    frame();

    // One frame serves all three requests. The flag starts as false, so the call itself has to set
    // it.
    for (std::uint32_t id = 1; id <= 3; ++id) {
        bool saved = false;
        EXPECT_EQ(handler->popFinishedRequest(&saved), id);
        EXPECT_TRUE(saved) << id;
    }
    EXPECT_EQ(handler->popFinishedRequest(), 0u);
    // Until it is saved, a request's texture is registered with the GUI under the path of its
    // file, so the path doubles as the lookup key.
    EXPECT_EQ(MyGUI::RenderManager::getInstance().getTexture(m_data.root() + "/first.png"), nullptr)
        << "the off-screen texture is gone after its save";

    for (const Case& c : cases) {
        const std::string path = m_data.root() + "/" + c.name;
        // FreeImage looks at the content of the file and not at its name, so this proves that the
        // extension chose the encoder.
        EXPECT_EQ(FreeImage_GetFileType(path.c_str(), 0), c.type) << c.name;
        const Texels picture = readPicture(path);
        EXPECT_EQ(picture.width, static_cast<int>(c.width)) << c.name;
        EXPECT_EQ(picture.height, static_cast<int>(c.height)) << c.name;
        const Rgba centre = picture.at(0.5f, 0.5f);
        const Rgba corner = picture.at(0.05f, 0.05f);
        // JPEG is lossy and shifts colours, so only the leading channel is tested, with a wide
        // margin: blue was drawn as 200 and anything above 170 passes.
        if (c.type == FIF_JPEG) {
            EXPECT_GT(centre[0], 140) << c.name << show(centre);
            EXPECT_GT(corner[2], 170) << c.name << show(corner);
            continue;
        }
        EXPECT_TRUE(isBlock(centre)) << c.name << " " << show(centre);
        if (c.background)
            EXPECT_TRUE(near(corner, {20, 60, 200, 255})) << c.name << " " << show(corner);
        else
            EXPECT_EQ(corner[3], 0) << c.name << " " << show(corner);
    }
    // With the variable set, the first picture is copied to that path for viewing. Overwriting is
    // allowed because copy_file would otherwise throw on a second run.
    if (const char* keep = std::getenv("VORLIX_CANVAS_PICTURE"))
        std::filesystem::copy_file(m_data.root() + "/first.png", keep, std::filesystem::copy_options::overwrite_existing);
}

// Sends events straight to the handler instead of running a frame, so that each flag can be chosen
// by hand.
TEST_F(CanvasHandlerTest, AnEventThatNeitherChangedNorRequestedDrawsNothingAndKeepsSavesWaiting)
{
    auto handler = makeHandler();
    MyGUI::Canvas* canvas = makeCanvas(64, 64);
    handler->attachCanvas(canvas, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8, true);
    const std::uint32_t id = handler->requestSave(32, 32, m_data.root() + "/waiting.png", true);
    ASSERT_NE(id, 0u);

    // The flags are texture changed, widget resized and update requested, in this order. A resize
    // alone must neither draw nor touch the queue.
    handler->onCanvasUpdate(canvas, MyGUI::Canvas::Event(false, true, false));
    // The depth texture is made by the first drawing, so null here stands for no drawing at all.
    EXPECT_EQ(handler->getDepthTexture(), nullptr) << "nothing was drawn";
    EXPECT_EQ(handler->getPendingSaves(), 1u);
    EXPECT_EQ(handler->popFinishedRequest(), 0u);
    EXPECT_FALSE(std::filesystem::exists(m_data.root() + "/waiting.png"));

    handler->onCanvasUpdate(canvas, MyGUI::Canvas::Event(false, false, true));
    EXPECT_NE(handler->getDepthTexture(), nullptr);
    EXPECT_EQ(handler->popFinishedRequest(), id);
    EXPECT_TRUE(std::filesystem::exists(m_data.root() + "/waiting.png"));

    // A handler that goes before its saves were served takes their textures with it.
    const std::string unserved = m_data.root() + "/unserved.png";
    // The request creates its texture at once but no file. Dropping the handler must then remove
    // the texture and still write nothing.
    ASSERT_NE(handler->requestSave(32, 32, unserved, true), 0u);
    ASSERT_NE(MyGUI::RenderManager::getInstance().getTexture(unserved), nullptr);
    handler.reset();
    EXPECT_EQ(MyGUI::RenderManager::getInstance().getTexture(unserved), nullptr);
    EXPECT_FALSE(std::filesystem::exists(unserved));
}

TEST_F(CanvasHandlerTest, ResizingRemakesTheCanvasAndItsDepthTexturesAtTheNewSize)
{
    auto handler = makeHandler();
    MyGUI::Canvas* canvas = makeCanvas(64, 48);
    handler->attachCanvas(canvas, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8, true);
    frame();
    ASSERT_NE(handler->getDepthTexture(), nullptr);
    const Texels small = readCanvas(*canvas);
    ASSERT_GT(small.width, 0);
    // Compared with the texture and not with the widget's 64, since the canvas texture may be
    // larger than the widget.
    EXPECT_EQ(handler->getDepthTexture()->getCurrentTexture()->getDescription().width, small.width);

    // The same size keeps the depth textures.
    const rend::GLTexture* depth = handler->getDepthTexture()->getCurrentTexture();
    const rend::GLTexture* copy = handler->getDepthCopy()->getCurrentTexture();
    handler->setView(glm::mat4(1.0f), 45.0f);
    frame();
    EXPECT_EQ(handler->getDepthTexture()->getCurrentTexture(), depth);
    EXPECT_EQ(handler->getDepthCopy()->getCurrentTexture(), copy);

    canvas->setSize(200, 150);
    frame();
    const Texels large = readCanvas(*canvas);
    ASSERT_GE(large.width, 200) << "the canvas texture covers the new widget size";
    ASSERT_GE(large.height, 150);
    for (TextureResource* record : {handler->getDepthTexture(), handler->getDepthCopy()}) {
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getCurrentTexture()->getDescription().width, large.width);
        EXPECT_EQ(record->getCurrentTexture()->getDescription().height, large.height);
    }
    EXPECT_TRUE(isBlock(large.at(0.5f, 0.5f))) << "the new texture shows the preview " << show(large.at(0.5f, 0.5f));
    EXPECT_TRUE(near(large.at(0.05f, 0.05f), {20, 60, 200, 255})) << show(large.at(0.05f, 0.05f));
}

TEST_F(CanvasHandlerTest, EmptySizesAndMissingTexturesAreHandledWithoutDrawing)
{
    // Has to happen before the handler draws. Other tests are unaffected, as SetUp writes the
    // picture again for each of them.
    std::filesystem::remove(backgroundPath());
    auto handler = makeHandler();

    // An empty widget (the GUI still gives it a texture of one texel).
    MyGUI::Canvas* empty = makeCanvas(0, 0);
    handler->attachCanvas(empty, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8, true);
    frame();
    // Even with every flag set, the size of the widget decides, and nothing is drawn.
    handler->onCanvasUpdate(empty, MyGUI::Canvas::Event(true, true, true));
    EXPECT_EQ(handler->getDepthTexture(), nullptr) << "an empty widget shows nothing, so nothing is drawn";

    // Saves of an empty size are refused at once.
    EXPECT_EQ(handler->requestSave(0, 32, m_data.root() + "/none.png", true), 0u);
    // One zero side is enough for a refusal, and so is an empty path; 0 is returned instead of an
    // id.
    EXPECT_EQ(handler->requestSave(32, 0, m_data.root() + "/none.png", true), 0u);
    EXPECT_EQ(handler->requestSave(32, 32, "", true), 0u);

    // A save whose texture someone destroyed comes back as not saved.
    const std::string lost = m_data.root() + "/lost.png";
    const std::uint32_t id = handler->requestSave(32, 32, lost, true);
    ASSERT_NE(id, 0u);
    MyGUI::RenderManager::getInstance().destroyTexture(MyGUI::RenderManager::getInstance().getTexture(lost));
    // The update arrives through the empty canvas, so waiting saves are served even when the
    // canvas itself has nothing to draw.
    handler->onCanvasUpdate(empty, MyGUI::Canvas::Event(false, false, true));
    // Starts as true so that the false expected below can only come from the call. The id is still
    // handed back, so a caller waiting for it does not wait forever.
    bool saved = true;
    EXPECT_EQ(handler->popFinishedRequest(&saved), id);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(std::filesystem::exists(lost));

    // Without the background image the preview is drawn over the cleared texture.
    MyGUI::Canvas* canvas = makeCanvas(64, 64);
    handler->attachCanvas(canvas, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8, true);
    frame();
    const Texels texels = readCanvas(*canvas);
    ASSERT_GT(texels.width, 0);
    EXPECT_TRUE(isBlock(texels.at(0.5f, 0.5f))) << show(texels.at(0.5f, 0.5f));
    EXPECT_TRUE(near(texels.at(0.05f, 0.05f), {0, 0, 0, 0})) << show(texels.at(0.05f, 0.05f));
}

}  // namespace
