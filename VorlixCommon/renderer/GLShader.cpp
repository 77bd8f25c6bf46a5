/*
 * Builds, rebuilds and releases the vertex and pixel programs of one shader permutation. Creation
 * marks each named stage Compiling and hands the device this object as the target for the result.
 * Stages held as cached results become programs only in buildDeferred, so it has to run before the
 * program names are used. Destruction and rebuilding first make the device forget the shader,
 * because it was given a raw pointer to it.
 */
#include "VorlixCommon/renderer/GLShader.h"

#include <epoxy/gl.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/ShaderCompiler.h"

namespace rend {

GLShader::~GLShader()
{
    if (GLDevice* device = GLDevice::getCurrent())
        device->forgetShader(this);
    for (std::uint32_t& program : m_uProgram) {
        if (program != 0)
            glDeleteProgram(program);
        program = 0;
    }
}

std::uint32_t* GLShader::getNative(NativeKind kind)
{
    if (kind == NativeKind::VertexShader)
        return &m_uProgram[0];
    if (kind == NativeKind::PixelShader)
        return &m_uProgram[1];
    return nullptr;
}

void GLShader::create(const std::string& path, const std::string& vertexEntry, const std::string& pixelEntry,
                      const std::vector<std::string>& defines)
{
    GLDevice* device = GLDevice::getCurrent();
    const std::string* entries[2] = {&vertexEntry, &pixelEntry};
    for (std::uint32_t stage = 0; stage < 2; ++stage) {
        // An unnamed stage stays Empty on a new or rebuilt shader, which isUsable accepts if the
        // other stage is Ready.
        if (entries[stage]->empty())
            continue;
        if (device == nullptr) {
            LOG_ERROR_CH(LogFlag::Shader, "No device to compile '", path, "' (", *entries[stage], ")");
            m_status[stage] = ShaderStatus::Failed;
            continue;
        }
        // Set before the call, so a status the device writes during it is not overwritten.
        m_status[stage] = ShaderStatus::Compiling;
        device->compileShaderAsync(path, *entries[stage], defines, stage, this);
    }
    m_path = path;
    m_entries[0] = vertexEntry;
    m_entries[1] = pixelEntry;
    m_defines = defines;
}

void GLShader::rebuild()
{
    if (GLDevice* device = GLDevice::getCurrent())
        device->forgetShader(this);
    for (std::uint32_t stage = 0; stage < 2; ++stage) {
        if (m_uProgram[stage] != 0)
            glDeleteProgram(m_uProgram[stage]);
        m_uProgram[stage] = 0;
        m_deferred[stage].reset();
        m_status[stage] = ShaderStatus::Empty;
        m_constantBufferSlots[stage].clear();
        m_samplerSlots[stage].clear();
    }
    // create keeps its arguments in these members: hand it copies.
    const std::string path = m_path, vertexEntry = m_entries[0], pixelEntry = m_entries[1];
    const std::vector<std::string> defines = m_defines;
    create(path, vertexEntry, pixelEntry, defines);
}

void GLShader::buildDeferred()
{
    for (std::shared_ptr<ShaderCompileResult>& deferred : m_deferred) {
        if (!deferred)
            continue;
        // Moving the result out empties the slot first, so a second call finds nothing to build
        // and the result is released after this one attempt.
        const std::shared_ptr<ShaderCompileResult> result = std::move(deferred);
        result->target = this;
        GLDevice* device = GLDevice::getCurrent();
        if (device == nullptr)
            m_status[result->stage & 1] = ShaderStatus::Failed;
        else
            device->createShaderStage(*result);
    }
}

bool GLShader::isUsable() const
{
    // Empty stages do not block use, but a shader with both stages Empty is not usable.
    for (ShaderStatus status : m_status) {
        if (status == ShaderStatus::Compiling || status == ShaderStatus::Failed)
            return false;
    }
    return m_status[0] != ShaderStatus::Empty || m_status[1] != ShaderStatus::Empty;
}

}  // namespace rend
