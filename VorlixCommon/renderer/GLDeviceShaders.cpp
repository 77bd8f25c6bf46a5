// The device's share of shader building: queueing stage compiles on background tasks and making
// the GL programs on the main thread.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/renderer/GLDevice.h"

namespace rend {
namespace {

// Returns the program's info log without trailing terminators and line ends. A log of "bad" plus a
// line end is reported with length 5, terminator included; the loop cuts the terminator and then
// the line end, leaving "bad". A program without a log gives an empty string.
std::string programLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        glGetProgramInfoLog(program, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// Both build paths judge success by this alone. A failed link or binary load still leaves a
// program object behind, so the caller must delete it.
bool linked(GLuint program)
{
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

// One stage as a separable program, from GLSL text.
GLuint buildFromSource(std::uint32_t stage, const std::string& text, std::string& log)
{
    const GLenum type = stage == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
    GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    // With a null length array GL reads the text up to its terminator.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The length counts the terminator, so 1 means an empty log. The log is taken before the
    // status is tested, so a stage that compiles with warnings hands them to the caller as well.
    if (length > 1) {
        std::string shaderLog(static_cast<std::size_t>(length), '\0');
        glGetShaderInfoLog(shader, length, nullptr, shaderLog.data());
        shaderLog.resize(std::strlen(shaderLog.c_str()));
        log = shaderLog;
    }
    if (compiled != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    GLuint program = glCreateProgram();
    // Both parameters take effect at the next link, so they must be set before glLinkProgram.
    // Separable lets one stage be a program of its own; the hint asks the driver to keep a binary
    // that can be fetched later.
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(program, shader);
    glLinkProgram(program);
    // A linked program keeps its own executable, so the shader object can go whether or not the
    // link worked.
    glDetachShader(program, shader);
    glDeleteShader(shader);
    if (!linked(program)) {
        // Appended rather than assigned, so compile messages already in the log stay ahead of the
        // link messages.
        log += programLog(program);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Loads a driver binary as a separable program. A refusal is an expected outcome: it returns 0
// without logging, and createShaderStage falls back to the source.
GLuint buildFromBinary(const ShaderCompileResult& result)
{
    GLuint program = glCreateProgram();
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glProgramBinary(program, result.binaryFormat, result.payload.data(), static_cast<GLsizei>(result.payload.size()));
    // A refused binary can raise a GL error. Emptying the error queue here keeps it from being
    // blamed on a later call, such as the glGetProgramBinary check in createShaderStage.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!linked(program)) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Uniform blocks and storage blocks alike are the constant buffers a sub-mesh binds by name; a
// storage block's binding carries GLDevice::kStorageBinding.
void reflectConstantBuffers(GLuint program, std::unordered_map<std::uint64_t, std::uint32_t>& slots)
{
    slots.clear();
    for (const GLenum kind : {GLenum(GL_UNIFORM_BLOCK), GLenum(GL_SHADER_STORAGE_BLOCK)}) {
        GLint count = 0;
        glGetProgramInterfaceiv(program, kind, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[256] = {};
            glGetProgramResourceName(program, kind, static_cast<GLuint>(i), sizeof(name), nullptr, name);
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = 0;
            glGetProgramResourceiv(program, kind, static_cast<GLuint>(i), 1, &property, 1, nullptr, &binding);
            const std::uint32_t storage = kind == GL_SHADER_STORAGE_BLOCK ? GLDevice::kStorageBinding : 0u;
            // The top bit tells the two kinds apart: a uniform block at binding 6 is stored as 6,
            // a storage block at binding 2 as 0x80000002. If both kinds share a name, the storage
            // block stays, because it is read second.
            slots[hashName64(name)] = static_cast<std::uint32_t>(binding) | storage;
        }
    }
}

// Returns a mask with bit n set for a vertex input at location n: inputs at 0, 1 and 3 give 1 + 2
// + 8 = 11. Locations from 32 up do not fit and are left out.
std::uint32_t reflectInputLocations(GLuint program)
{
    std::uint32_t locations = 0;
    GLint inputs = 0;
    glGetProgramInterfaceiv(program, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &inputs);
    for (GLint i = 0; i < inputs; ++i) {
        const GLenum property = GL_LOCATION;
        GLint location = -1;
        glGetProgramResourceiv(program, GL_PROGRAM_INPUT, static_cast<GLuint>(i), 1, &property, 1, nullptr, &location);
        // Built-ins (gl_VertexID, gl_InstanceID) have no location.
        if (location >= 0 && location < 32)
            locations |= 1u << location;
    }
    return locations;
}

}  // namespace

std::string GLDevice::programBinaryIdentity()
{
    if (m_iBinaryFormats <= 0)
        return {};
    // The software rasteriser stamps its binaries with the build of the driver and the processors
    // the process may run on: a program cached by a game pinned to two processors is refused by one
    // that may use them all. The binary of one fixed program carries that stamp, so its checksum
    // names the identity every binary of this start is made under.
    std::string log;
    const GLuint program = buildFromSource(0, "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n", log);
    if (program == 0)
        return {};
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    std::string binary(static_cast<std::size_t>(std::max(length, 0)), '\0');
    GLenum format = 0;
    if (length > 0)
        glGetProgramBinary(program, length, nullptr, &format, binary.data());
    glDeleteProgram(program);
    if (glGetError() != GL_NO_ERROR || binary.empty())
        return {};
    // The all-ones seed and the final inversion are the usual CRC-32 framing. The running value
    // carries over from the format to the bytes, so equal bytes under another format still change
    // the input of the checksum.
    std::uint32_t crc = crc32Update(0xFFFFFFFFu, &format, sizeof(format));
    crc = ~crc32Update(crc, binary.data(), binary.size());
    char text[16] = {};
    std::snprintf(text, sizeof(text), "%08x", crc);
    return text;
}

// Queues one stage and returns 1 without waiting for it. A failure shows only later, in the
// shader's status, once finishShaderCompiles has collected the result.
std::int32_t GLDevice::compileShaderAsync(const std::string& file, const std::string& entry,
                                          const std::vector<std::string>& defines, std::uint32_t stage,
                                          GLShader* target)
{
    auto pending = std::make_unique<PendingCompile>();
    pending->task = {file, entry, defines, stage, target};
    pending->result = std::make_shared<ShaderCompileResult>();
    // The job holds its own copy of the task and shares the result, so it never points into the
    // queue entry. The worker fills the result; finishShaderCompiles reads it after its waiting
    // loop.
    auto job = [task = pending->task, result = pending->result] { *result = loadShader(task); };
    if (g_vorlixTaskManager != nullptr) {
        g_vorlixTaskManager->startJob(pending->handle, std::move(job));
    } else {
        pending->handle.reset();
        pending->handle.m_task = platform::tasks::startJob(std::move(job));
    }
    pending->id = pending->handle.m_iId;
    m_pendingCompiles.push_back(std::move(pending));
    return 1;
}

// Must run before the shader is freed. The wait ends a run whose task copy still holds the
// pointer, and the null target makes finishShaderCompiles skip the entry, which stays queued until
// then.
void GLDevice::forgetShader(GLShader* shader)
{
    for (auto& pending : m_pendingCompiles) {
        if (pending->task.target == shader) {
            pending->handle.m_task.wait();
            pending->task.target = nullptr;
        }
    }
}

// Blocks until the started tasks are done. Since results are taken in queue order, a shader stage
// queued twice ends up with the later result.
void GLDevice::finishShaderCompiles()
{
    for (auto& pending : m_pendingCompiles) {
        if (pending->handle.isStarted())
            pending->handle.m_task.wait();
    }
    // Stages queued while these are built (none today) wait for the next call.
    std::deque<std::unique_ptr<PendingCompile>> finished;
    finished.swap(m_pendingCompiles);
    for (auto& pending : finished) {
        if (pending->task.target == nullptr)
            continue;
        // A skipped task has not filled its result, so the failure is recorded through the task's
        // own target. The mask keeps the index within the two stages.
        if (pending->handle.m_task.wasSkipped()) {
            pending->task.target->m_status[pending->task.stage & 1] = ShaderStatus::Failed;
            continue;
        }
        // A program from the cache is made when its stage is first used; it has built before.
        ShaderCompileResult& result = *pending->result;
        if (result.ok && m_bStarted && result.kind == ShaderPayload::Binary && result.target != nullptr &&
            result.stage <= 1) {
            // Sharing the result keeps the binary alive after the queue entry is destroyed at the
            // end of this call. The stage counts as Ready although createShaderStage, which
            // reflects its blocks and vertex inputs, has not run on it here.
            result.target->m_deferred[result.stage] = pending->result;
            result.target->m_samplerSlots[result.stage] = result.samplerSlots;
            result.target->m_status[result.stage] = ShaderStatus::Ready;
            continue;
        }
        createShaderStage(result);
    }
}

bool GLDevice::createShaderStage(ShaderCompileResult& result)
{
    GLShader* target = result.target;
    // The shader's per-stage arrays are indexed by 0 and 1, so another stage number must return
    // before the fail helper could use it as an index.
    if (target == nullptr || result.stage > 1)
        return false;
    const std::uint32_t stage = result.stage;
    auto fail = [&] {
        target->m_status[stage] = ShaderStatus::Failed;
        return false;
    };
    if (!result.ok || !m_bStarted)
        return fail();

    GLuint program = 0;
    std::string log;
    if (result.kind == ShaderPayload::Binary) {
        program = buildFromBinary(result);
        if (program == 0) {
            // A driver update makes old binaries unusable: rebuild from the source and cache anew.
            LOG_WARNING_CH(LogFlag::Shader, "Cached program of '", result.file, "' (", result.entry,
                           ") was refused by the driver; compiling it again");
            std::string error;
            if (!expandShaderSource(result.file, result.payload, result.samplerSlots, error)) {
                LOG_ERROR_CH(LogFlag::Shader, "Shader '", result.file, "': ", error);
                return fail();
            }
            // The result now counts as fresh source. With program still 0, the next block compiles
            // it, and the cleared fromCache flag makes that block write a new cache entry over the
            // refused one.
            result.kind = ShaderPayload::Source;
            result.fromCache = false;
        }
    }
    if (program == 0) {
        program = buildFromSource(stage, makeStageSource(result.payload, stage, result.entry, result.defines), log);
        if (program == 0) {
            std::string text = "Shader '" + result.file + "' entry " + result.entry + " (" +
                (stage == 0 ? "vertex" : "pixel") + ", defines:";
            for (const std::string& define : result.defines)
                text += " " + define;
            LOG_ERROR_CH(LogFlag::Shader, text, ") does not build:\n", log);
            return fail();
        }
        if (!log.empty())
            LOG_WARNING_CH(LogFlag::Shader, "Shader '", result.file, "' entry ", result.entry, ":\n", log);
        if (!result.fromCache) {
            if (m_iBinaryFormats > 0) {
                GLint length = 0;
                glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
                if (length > 0) {
                    std::string binary(static_cast<std::size_t>(length), '\0');
                    GLenum format = 0;
                    glGetProgramBinary(program, length, nullptr, &format, binary.data());
                    if (glGetError() == GL_NO_ERROR) {
                        // The binary replaces the source text only once it was fetched without an
                        // error. Otherwise the result keeps its source, and that is what
                        // writeShaderCache receives.
                        result.kind = ShaderPayload::Binary;
                        result.binaryFormat = format;
                        result.payload = std::move(binary);
                    }
                }
            }
            writeShaderCache(result);
        }
    }
    // The old program goes only after the new one has been built, so a failed rebuild marks the
    // stage Failed but leaves the program field untouched.
    if (target->m_uProgram[stage] != 0)
        glDeleteProgram(target->m_uProgram[stage]);
    target->m_uProgram[stage] = program;
    target->m_samplerSlots[stage] = result.samplerSlots;
    reflectConstantBuffers(program, target->m_constantBufferSlots[stage]);
    // The input mask belongs to the vertex stage; building the pixel stage must not overwrite it.
    if (stage == 0)
        target->m_uVertexInputs = reflectInputLocations(program);
    target->m_status[stage] = ShaderStatus::Ready;
    return true;
}

}  // namespace rend
