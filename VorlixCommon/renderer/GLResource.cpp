/*
 * Uploads data into GL buffers and turns lists of vertex elements into vertex array objects.
 * Buffers are written either in place or through a mapping obtained from the current GLDevice,
 * depending on their usage. For layouts, elements are added first; create then computes their
 * offsets, looks up each attribute location and records the fed locations as bits in m_uFed. feeds
 * compares those bits with the inputs a shader's vertex stage reads, so it gives a meaningful
 * answer only after create.
 */
#include "VorlixCommon/renderer/GLResource.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/TextureFormats.h"

namespace rend {

// The device is told before the name is deleted, because GL may give a freed name to a new buffer.
GLBuffer::~GLBuffer()
{
    if (m_uBuffer == 0)
        return;
    if (GLDevice* device = GLDevice::getCurrent())
        device->forgetBuffer(m_uBuffer);
    glDeleteBuffers(1, &m_uBuffer);
}

// Copies rowPitch bytes to the start of the buffer, or m_uSize bytes when rowPitch is 0 or too
// large. For a 256-byte buffer, 64 copies 64 bytes, while 0 and 300 both copy 256, so data must
// hold at least that much.
void GLBuffer::updateDefault(const void* data, std::uint32_t rowPitch)
{
    VORLIX_ASSERT(m_uUsage == resource::BufferUsage_Default);
    if (m_uBuffer == 0 || data == nullptr)
        return;
    const std::uint32_t size = rowPitch == 0 || rowPitch > m_uSize ? m_uSize : rowPitch;
    glNamedBufferSubData(m_uBuffer, 0, size, data);
}

// Mapping discards the old contents, so after a shorter update the bytes past size are undefined,
// not preserved. If the mapping fails, nothing is written.
void GLBuffer::updateDynamic(const void* data, std::uint32_t size)
{
    VORLIX_ASSERT(m_uUsage == resource::BufferUsage_Dynamic);
    if (m_uBuffer == 0 || data == nullptr)
        return;
    if (size > m_uSize) {
        LOG_ERROR_CH(LogFlag::Buffer, "Update of ", size, " bytes refused: buffer '", m_name, "' holds ", m_uSize);
        return;
    }
    GLDevice* device = GLDevice::getCurrent();
    void* mapped = nullptr;
    std::uint32_t rowPitch = 0;
    if (device == nullptr || device->mapBuffer(&mapped, &rowPitch, *this, true) != DeviceResult::Success)
        return;
    std::memcpy(mapped, data, size);
    glUnmapNamedBuffer(m_uBuffer);
}

// The pointer is valid only until unmap, which must follow each successful call before GL uses the
// buffer.
void* GLBuffer::map(std::uint32_t* rowPitch)
{
    VORLIX_ASSERT(m_uUsage == resource::BufferUsage_Dynamic);
    GLDevice* device = GLDevice::getCurrent();
    void* mapped = nullptr;
    if (device == nullptr || device->mapBuffer(&mapped, rowPitch, *this, true) != DeviceResult::Success)
        return nullptr;
    return mapped;
}

void GLBuffer::unmap()
{
    VORLIX_ASSERT(m_uUsage == resource::BufferUsage_Dynamic);
    if (m_uBuffer != 0)
        glUnmapNamedBuffer(m_uBuffer);
}

void GLBuffer::bindAsVertexBuffer(std::uint32_t slot)
{
    if (GLDevice* device = GLDevice::getCurrent())
        device->setVertexBuffer(slot, this, m_uStride);
}

// Within a row the index is added to the base location: TEXCOORD2 gives 5 + 2 = 7, while TEXCOORD4
// is past the count of 4 and gives -1. POSITION1 is tested before the table, whose POSITION row
// has a count of 1 and would reject it.
int attributeLocation(const std::string& semanticName, std::uint32_t semanticIndex)
{
    struct Row {
        const char* name;
        int location;
        std::uint32_t count;
    };
    static const Row kRows[] = {
        {"POSITION", 0, 1}, {"NORMAL", 1, 1},   {"TANGENT", 2, 1},  {"BITANGENT", 3, 1}, {"COLOR", 4, 1},
        {"TEXCOORD", 5, 4}, {"INDICES", 9, 1},  {"WEIGHTS", 10, 1}, {"LTW", 11, 4},
    };
    // A thick line's other end: lines carry no normal, so it takes the normal's location.
    if (semanticName == "POSITION" && semanticIndex == 1)
        return 1;
    for (const Row& row : kRows) {
        if (semanticName == row.name)
            return semanticIndex < row.count ? row.location + static_cast<int>(semanticIndex) : -1;
    }
    // Per-instance custom data. Only 16 locations are sure to exist: CD0 takes the last one, and
    // CD1 and CD2 (billboards, which have no tangent frame) share the tangent and bitangent.
    if (semanticName == "CD") {
        // CD3 maps to 1. Since these locations are shared, a layout holding both CD1 and TANGENT
        // would set attribute 2 twice, and the later element would win.
        static constexpr int kCustomLocations[4] = {15, 2, 3, 1};
        return semanticIndex < 4 ? kCustomLocations[semanticIndex] : -1;
    }
    // Billboard particles are drawn from instance data alone (no normal, no matrix): CD3 takes
    // the normal's location, GLOW and CUTOFF two of the matrix's.
    if (semanticName == "GLOW")
        return semanticIndex == 0 ? 12 : -1;
    // Locations 12 and 13 are also LTW1 and LTW2, so GLOW and CUTOFF cannot be fed beside an
    // instance matrix.
    if (semanticName == "CUTOFF")
        return semanticIndex == 0 ? 13 : -1;
    return -1;
}

GLLayout::~GLLayout()
{
    if (GLDevice* device = GLDevice::getCurrent())
        device->forgetLayout(this);
    releaseNative();
}

// Zeroing the name makes a repeated call harmless and lets create start over on the same layout.
void GLLayout::releaseNative()
{
    if (m_uVertexArray != 0)
        glDeleteVertexArrays(1, &m_uVertexArray);
    m_uVertexArray = 0;
}

// Elements added this way are read by size; packed UNorm8x4 colours need the overload that takes a
// VertexElement.
void GLLayout::addElement(std::uint32_t semanticIndex, std::uint32_t size, std::uint32_t slot, bool perVertex,
                          const std::string& semanticName)
{
    m_elements.push_back({semanticName, size, semanticIndex, slot, perVertex});
}

void GLLayout::addElement(const VertexElement& element) { m_elements.push_back(element); }

// Elements of 12, 4 and 8 bytes in slot 0 followed by one in slot 1 get offsets 0, 12, 16 and 0.
// Coming back to an earlier slot would restart at 0 too, so each slot's elements must be adjacent.
std::vector<std::uint32_t> GLLayout::computeOffsets() const
{
    std::vector<std::uint32_t> offsets;
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < m_elements.size() && i < 32; ++i) {
        if (i == 0 || m_elements[i].inputSlot != m_elements[i - 1].inputSlot)
            offset = 0;
        offsets.push_back(offset);
        offset += m_elements[i].format == ElementFormat::UNorm8x4 ? 4 : vertexFormatForSize(m_elements[i].size).byteSize;
    }
    return offsets;
}

void GLLayout::create(GLShader* shader)
{
    releaseNative();
    glCreateVertexArrays(1, &m_uVertexArray);
    const std::vector<std::uint32_t> offsets = computeOffsets();
    std::uint32_t fed = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const VertexElement& element = m_elements[i];
        const int location = attributeLocation(element.semanticName, element.semanticIndex);
        // A skipped element has still advanced the offsets, so those after it in the same slot
        // read the right bytes.
        if (location < 0 || element.inputSlot >= 16) {
            LOG_ERROR_CH(LogFlag::Render, "Vertex element ", element.semanticName, element.semanticIndex,
                         " in slot ", element.inputSlot, " has no attribute location");
            continue;
        }
        const VertexFormat format = vertexFormatForSize(element.size);
        const GLuint attribute = static_cast<GLuint>(location);
        glEnableVertexArrayAttrib(m_uVertexArray, attribute);
        if (element.format == ElementFormat::UNorm8x4)
            glVertexArrayAttribFormat(m_uVertexArray, attribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsets[i]);
        else if (format.integer)
            glVertexArrayAttribIFormat(m_uVertexArray, attribute, static_cast<GLint>(format.components), format.type,
                                       offsets[i]);
        else
            glVertexArrayAttribFormat(m_uVertexArray, attribute, static_cast<GLint>(format.components), format.type,
                                      GL_FALSE, offsets[i]);
        glVertexArrayAttribBinding(m_uVertexArray, attribute, element.inputSlot);
        // The divisor belongs to the slot, not the attribute, so elements sharing a slot must
        // agree on perVertex; the last one set applies to them all.
        glVertexArrayBindingDivisor(m_uVertexArray, element.inputSlot, element.perVertex ? 0 : 1);
        fed |= 1u << attribute;
    }
    // Must be stored before feeds runs below, which tests against it.
    m_uFed = fed;
    m_reportedPrograms.clear();
    if (shader != nullptr)
        feeds(*shader);
}

bool GLLayout::feeds(GLShader& shader)
{
    shader.buildDeferred();
    // For example, a stage reading locations 0 and 11 to 14 has mask 0x7801; a layout feeding only
    // 0 and 1 has 0x0003, which leaves 0x7800 missing, the four LTW rows.
    const std::uint32_t missing = shader.m_uVertexInputs & ~m_uFed;
    if (missing == 0 || shader.m_uProgram[0] == 0)
        return true;
    const GLuint program = shader.m_uProgram[0];
    // A program already reported is still refused, only without logging again on each draw.
    if (std::find(m_reportedPrograms.begin(), m_reportedPrograms.end(), program) != m_reportedPrograms.end())
        return false;
    m_reportedPrograms.push_back(program);
    GLint inputs = 0;
    glGetProgramInterfaceiv(program, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &inputs);
    for (GLint i = 0; i < inputs; ++i) {
        const GLenum property = GL_LOCATION;
        GLint location = -1;
        glGetProgramResourceiv(program, GL_PROGRAM_INPUT, static_cast<GLuint>(i), 1, &property, 1, nullptr, &location);
        // Built-in inputs such as gl_InstanceID have location -1 and are passed over; the upper
        // bound keeps the shift within 32 bits.
        if (location >= 0 && location < 32 && (missing & (1u << location)) != 0) {
            char name[128] = {};
            glGetProgramResourceName(program, GL_PROGRAM_INPUT, static_cast<GLuint>(i), sizeof(name), nullptr, name);
            LOG_ERROR_CH(LogFlag::Render, "Input layout does not feed '", name, "' of ", shader.m_path, " (",
                         shader.m_entries[0], ")");
        }
    }
    return false;
}

}  // namespace rend
