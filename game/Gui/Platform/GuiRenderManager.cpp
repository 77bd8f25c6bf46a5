/*
 * Implements MyGUI's rendering on OpenGL. Each drawOneFrame advances MyGUI's time, saves GL state,
 * lets the layers draw through doRender, and restores that state. beginPass sets up the state for
 * a pass and drawBuffer issues the draws, using the default program and the white texture where a
 * texture brings none of its own. Textures and registered programs are kept by name in two maps
 * until shutdown. initialise must have succeeded with a current context before drawOneFrame does
 * anything.
 */
#include "game/Gui/Platform/GuiRenderManager.h"

#include <epoxy/gl.h>

#include <fstream>
#include <sstream>

#include <MyGUI_DataManager.h>

#include "VorlixCommon/Framework/Console.h"
#include "game/Gui/Platform/GlContextCheck.h"
#include "game/Gui/Platform/GuiTexture.h"
#include "game/Gui/Platform/GuiVertexBuffer.h"

namespace {
// A program for the GUI takes the vertex as the vertex buffer lays it out (locations 0, 1, 2),
// samples unit 0, and may declare "u_yScale" (1 for the window, -1 into a texture).
const char* const kDefaultVertexShader = R"(#version 450 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_texCoord;
uniform float u_yScale;
out vec4 v_colour;
out vec2 v_texCoord;
void main()
{
    v_colour = a_colour;
    v_texCoord = a_texCoord;
    gl_Position = vec4(a_position.x, a_position.y * u_yScale, 0.0, 1.0);
}
)";

// The texel is multiplied by the vertex colour, so a white texel leaves the plain vertex colour.
const char* const kDefaultFragmentShader = R"(#version 450 core
in vec4 v_colour;
in vec2 v_texCoord;
layout(binding = 0) uniform sampler2D u_texture;
out vec4 o_colour;
void main()
{
    o_colour = texture(u_texture, v_texCoord) * v_colour;
}
)";

// Reads the whole file in binary mode, so line endings arrive unchanged. On failure to open it,
// text is left untouched.
bool readText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream stream;
    stream << file.rdbuf();
    text = stream.str();
    return true;
}

// Returns 0 after logging when compilation fails; the failed shader object is already deleted
// then, so the caller has nothing to release. The name only serves the log.
GLuint compileStage(GLenum stage, const std::string& source, const std::string& name)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        LOG_ERROR("GUI shader '", name, "' does not compile: ", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}  // namespace

// Holds the GL state found at the start of a frame, so that drawing the GUI does not disturb the
// renderer around it. save and restore work as a pair, and the initial values are GL's own
// defaults for most fields.
struct GuiRenderManager::SavedState {
    GLint framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint program = 0;
    GLint vertexArray = 0;
    GLint activeTexture = GL_TEXTURE0;
    GLint texture = 0;
    GLint sampler = 0;
    GLint blendSourceRgb = GL_ONE;
    GLint blendDestinationRgb = GL_ZERO;
    GLint blendSourceAlpha = GL_ONE;
    GLint blendDestinationAlpha = GL_ZERO;
    GLboolean blend = GL_FALSE;
    GLboolean depthTest = GL_FALSE;
    GLboolean cullFace = GL_FALSE;
    GLboolean scissorTest = GL_FALSE;
    GLboolean stencilTest = GL_FALSE;

    void save()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        // The active unit has to be read before switching to unit 0. The texture and sampler
        // queries that follow report the bindings of the active unit, and unit 0 is the one the
        // GUI draws with.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSourceRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDestinationRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSourceAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDestinationAlpha);
        blend = glIsEnabled(GL_BLEND);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        cullFace = glIsEnabled(GL_CULL_FACE);
        scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        stencilTest = glIsEnabled(GL_STENCIL_TEST);
    }

    static void setEnabled(GLenum capability, GLboolean enabled)
    {
        if (enabled) {
            glEnable(capability);
        } else {
            glDisable(capability);
        }
    }

    // Mirrors save: unit 0 gets its texture and sampler back first, and only then is the former
    // active unit selected. Selecting it earlier would bind the saved texture to the wrong unit.
    void restore() const
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glUseProgram(static_cast<GLuint>(program));
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBindSampler(0, static_cast<GLuint>(sampler));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBlendFuncSeparate(static_cast<GLenum>(blendSourceRgb), static_cast<GLenum>(blendDestinationRgb),
                            static_cast<GLenum>(blendSourceAlpha), static_cast<GLenum>(blendDestinationAlpha));
        setEnabled(GL_BLEND, blend);
        setEnabled(GL_DEPTH_TEST, depthTest);
        setEnabled(GL_CULL_FACE, cullFace);
        setEnabled(GL_SCISSOR_TEST, scissorTest);
        setEnabled(GL_STENCIL_TEST, stencilTest);
    }
};

GuiRenderManager::GuiRenderManager(GuiImageLoader& imageLoader)
    : m_imageLoader(imageLoader), m_savedState(std::make_unique<SavedState>())
{
}

GuiRenderManager::~GuiRenderManager() { shutdown(); }

// The downcast holds only while MyGUI's render manager singleton is a GuiRenderManager.
GuiRenderManager& GuiRenderManager::getInstance() { return static_cast<GuiRenderManager&>(MyGUI::RenderManager::getInstance()); }

GuiRenderManager* GuiRenderManager::getInstancePtr()
{
    return static_cast<GuiRenderManager*>(MyGUI::RenderManager::getInstancePtr());
}

// A repeated call returns true without creating anything. The context is checked first because the
// GL calls below need one, and the default program is built before the other objects, so a failed
// build leaves none of them behind.
bool GuiRenderManager::initialise()
{
    if (m_bInitialised) return true;
    if (!hasCurrentGlContext()) {
        LOG_ERROR("The GUI's render manager needs a current OpenGL context");
        return false;
    }
    m_uDefaultProgram = buildProgram(kDefaultVertexShader, kDefaultFragmentShader, "Default");
    if (m_uDefaultProgram == 0) return false;

    // Untextured geometry samples this, so every draw can multiply by the vertex colour alike.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glCreateTextures(GL_TEXTURE_2D, 1, &m_uWhiteTexture);
    glTextureStorage2D(m_uWhiteTexture, 1, GL_RGBA8, 1, 1);
    glTextureSubImage2D(m_uWhiteTexture, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white);

    glCreateSamplers(1, &m_uSampler);
    glSamplerParameteri(m_uSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(m_uSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(m_uSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m_uSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // A size set earlier is kept. Otherwise 1 x 1 gives m_info finite scales until the real size
    // arrives.
    if (m_viewSize.width == 0 || m_viewSize.height == 0) setViewSize(1, 1);
    m_bFirstFrame = true;
    m_bUpdate = true;
    m_bInitialised = true;
    return true;
}

// Does nothing unless initialised, so an explicit call followed by the destructor releases the GL
// objects once. The GL deletions need the context to be current still.
void GuiRenderManager::shutdown()
{
    if (!m_bInitialised) return;
    m_textures.clear();
    // A registered "Default" shader is the same program as m_uDefaultProgram. It is skipped here
    // and deleted once after the loop.
    for (auto& [name, program] : m_shaders) {
        if (program != m_uDefaultProgram) glDeleteProgram(program);
    }
    m_shaders.clear();
    glDeleteProgram(m_uDefaultProgram);
    glDeleteTextures(1, &m_uWhiteTexture);
    glDeleteSamplers(1, &m_uSampler);
    m_uDefaultProgram = 0;
    m_uWhiteTexture = 0;
    m_uSampler = 0;
    m_bInitialised = false;
}

// Returns a linked program owned by the caller, or 0 after logging. Both stages are compiled
// before either is checked, so one attempt logs the errors of both.
std::uint32_t GuiRenderManager::buildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                             const std::string& name)
{
    GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource, name);
    GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource, name);
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0) glDeleteShader(vertex);
        if (fragment != 0) glDeleteShader(fragment);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it when the program goes, so no handles
    // need to be kept.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        LOG_ERROR("GUI shader '", name, "' does not link: ", log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Registering a name again replaces its program. The old one is deleted only after the new one has
// linked, so a file that cannot be read or built leaves the earlier registration working.
void GuiRenderManager::registerShader(const std::string& shaderName, const std::string& vertexProgramFile,
                                      const std::string& fragmentProgramFile)
{
    MyGUI::DataManager* data = MyGUI::DataManager::getInstancePtr();
    std::string vertexSource;
    std::string fragmentSource;
    if (data == nullptr || !readText(data->getDataPath(vertexProgramFile), vertexSource) ||
        !readText(data->getDataPath(fragmentProgramFile), fragmentSource)) {
        LOG_ERROR("GUI shader '", shaderName, "': cannot read '", vertexProgramFile, "' or '", fragmentProgramFile, "'");
        return;
    }
    GLuint program = buildProgram(vertexSource, fragmentSource, shaderName);
    if (program == 0) return;
    auto found = m_shaders.find(shaderName);
    if (found != m_shaders.end() && found->second != m_uDefaultProgram) glDeleteProgram(found->second);
    // The name "Default" also replaces the built-in program. On a second such registration the map
    // entry equals m_uDefaultProgram; the check above skips it, so this is its only deletion.
    if (shaderName == "Default") {
        glDeleteProgram(m_uDefaultProgram);
        m_uDefaultProgram = program;
    }
    m_shaders[shaderName] = program;
}

std::uint32_t GuiRenderManager::getShaderProgram(const std::string& shaderName) const
{
    auto found = m_shaders.find(shaderName);
    return found == m_shaders.end() ? 0 : found->second;
}

MyGUI::IVertexBuffer* GuiRenderManager::createVertexBuffer() { return new GuiVertexBuffer(); }

void GuiRenderManager::destroyVertexBuffer(MyGUI::IVertexBuffer* buffer) { delete buffer; }

// The map owns the texture and the caller gets a plain pointer, valid until destroyTexture or
// shutdown. A name already in use yields the existing texture with a warning, not a second one.
MyGUI::ITexture* GuiRenderManager::createTexture(const std::string& name)
{
    auto found = m_textures.find(name);
    if (found != m_textures.end()) {
        LOG_WARNING("GUI texture '", name, "' already exists");
        return found->second.get();
    }
    auto texture = std::make_unique<GuiTexture>(name, *this);
    GuiTexture* result = texture.get();
    m_textures.emplace(name, std::move(texture));
    return result;
}

void GuiRenderManager::destroyTexture(MyGUI::ITexture* texture)
{
    if (texture == nullptr) return;
    auto found = m_textures.find(texture->getName());
    // The pointer is compared as well as the name, so a different texture that merely shares the
    // name does not remove the registered one.
    if (found != m_textures.end() && found->second.get() == texture) m_textures.erase(found);
}

MyGUI::ITexture* GuiRenderManager::getTexture(const std::string& name)
{
    auto found = m_textures.find(name);
    return found == m_textures.end() ? nullptr : found->second.get();
}

// The usage plays no part in the answer; only the four listed formats are accepted.
bool GuiRenderManager::isFormatSupported(MyGUI::PixelFormat format, MyGUI::TextureUsage usage)
{
    return format == MyGUI::PixelFormat::L8 || format == MyGUI::PixelFormat::L8A8 ||
           format == MyGUI::PixelFormat::R8G8B8 || format == MyGUI::PixelFormat::R8G8B8A8;
}

// Sizes of zero or less are ignored, which keeps the divisions below valid. For 1920 x 1080,
// aspectCoef is 0.5625 and pixScaleX is 1 / 1920. Layers are told of the new size, and m_bUpdate
// makes the next frame pass an update request to them.
void GuiRenderManager::setViewSize(int width, int height)
{
    if (width <= 0 || height <= 0) return;
    m_viewSize = MyGUI::IntSize(width, height);
    m_info.maximumDepth = 0.0f;
    m_info.hOffset = 0.0f;
    m_info.vOffset = 0.0f;
    m_info.aspectCoef = static_cast<float>(height) / static_cast<float>(width);
    m_info.pixScaleX = 1.0f / static_cast<float>(width);
    m_info.pixScaleY = 1.0f / static_cast<float>(height);
    onResizeView(m_viewSize);
    m_bUpdate = true;
}

void GuiRenderManager::drawOneFrame(std::uint32_t framebuffer)
{
    if (!m_bInitialised) return;
    auto now = std::chrono::steady_clock::now();
    // The first frame reports 0 seconds, because m_lastFrame holds no earlier frame to measure
    // from.
    float seconds = m_bFirstFrame ? 0.0f : std::chrono::duration<float>(now - m_lastFrame).count();
    m_lastFrame = now;
    m_bFirstFrame = false;
    onFrameEvent(seconds);

    // Set before begin, which binds this framebuffer.
    m_uFramebuffer = framebuffer;
    m_savedState->save();
    begin();
    onRenderToTarget(this, m_bUpdate);
    end();
    m_savedState->restore();
    // Cleared only after the layers have received it, so a resize made by a frame event handler
    // still counts in this frame.
    m_bUpdate = false;
}

void GuiRenderManager::begin()
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_uFramebuffer);
    glViewport(0, 0, m_viewSize.width, m_viewSize.height);
    beginPass(false);
}

void GuiRenderManager::end() {}

void GuiRenderManager::doRender(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count)
{
    drawBuffer(buffer, texture, count);
}

// Shared by the window and texture-backed targets. It sets no framebuffer or viewport, so the
// caller has to bind those, as begin does.
void GuiRenderManager::beginPass(bool flipY)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha uses a source factor of ONE so that coverage adds up in the target: 0.5 over 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75, where SRC_ALPHA would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, m_uSampler);
    m_bFlipY = flipY;
    // Forgetting the program makes the first draw of the pass bind one again and upload u_yScale,
    // which may differ from the last pass.
    m_uCurrentProgram = 0;
}

// Draws count vertices as a triangle list. A null buffer, one without a vertex array, or a count
// of 0 draws nothing. Both pointers are cast without a check, so they must come from this
// manager's create methods.
void GuiRenderManager::drawBuffer(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count)
{
    auto* vertices = static_cast<GuiVertexBuffer*>(buffer);
    if (vertices == nullptr || vertices->getVertexArray() == 0 || count == 0) return;
    auto* guiTexture = static_cast<GuiTexture*>(texture);

    GLuint program = guiTexture != nullptr && guiTexture->getProgram() != 0 ? guiTexture->getProgram() : m_uDefaultProgram;
    if (program != m_uCurrentProgram) {
        glUseProgram(program);
        GLint yScale = glGetUniformLocation(program, "u_yScale");
        // The location is -1 when a program does not declare u_yScale, and the upload is skipped.
        // The value stays with the program, so it is set only on a program change.
        if (yScale >= 0) glUniform1f(yScale, m_bFlipY ? -1.0f : 1.0f);
        m_uCurrentProgram = program;
    }
    GLuint textureId = guiTexture != nullptr && guiTexture->getTextureId() != 0 ? guiTexture->getTextureId() : m_uWhiteTexture;
    glBindTextureUnit(0, textureId);
    glBindVertexArray(vertices->getVertexArray());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
}
