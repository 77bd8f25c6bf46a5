#pragma once
// The base of every GPU object wrapper, and the buffer and input-layout wrappers.
//
// Wrappers are made by counted allocation (countAllocation), filled by their create operation or
// by their creator, and destroyed by their owner, which counts the release. GL names that a
// creation left at 0 stay 0; destructors skip them. Main (render) thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace rend {

enum class NativeKind : std::uint32_t {
    Resource = 1,
    SecondaryTexture = 2,
    PixelShader = 3,
    VertexShader = 4,
    VertexBuffer = 5,
    InputLayout = 6,
    DepthStencilViews = 8,
    RenderTargetView = 9,
    ShaderResourceView = 10,
};

class GLResource {
public:
    virtual ~GLResource() = default;
    // The address of the field holding the GL name of that kind, or null when there is none.
    virtual std::uint32_t* getNative(NativeKind kind) = 0;
    // The address of the field holding the buffer or texture name, or null.
    virtual std::uint32_t* getResource() = 0;

    std::string m_name;
};

namespace resource {
enum BufferUsage : std::uint32_t {
    BufferUsage_Default = 0,
    BufferUsage_Dynamic = 1,
    BufferUsage_Immutable = 2,
    BufferUsage_Staging = 3,
};
}

class GLBuffer final : public GLResource {
public:
    ~GLBuffer() override;
    std::uint32_t* getNative(NativeKind) override { return &m_uBuffer; }
    std::uint32_t* getResource() override { return &m_uBuffer; }

    // Default usage only: replaces the whole buffer (rowPitch is the byte count to copy, 0 for
    // the whole buffer).
    void updateDefault(const void* data, std::uint32_t rowPitch);
    // Dynamic usage only: replaces the start of the buffer with `size` bytes. An update larger
    // than the buffer is refused with an error line and copies nothing.
    void updateDynamic(const void* data, std::uint32_t size);
    // Dynamic usage only: maps the whole buffer for writing, discarding its contents. Null on
    // failure. unmap ends the mapping.
    void* map(std::uint32_t* rowPitch);
    void unmap();
    void bindAsVertexBuffer(std::uint32_t slot);

    std::uint32_t m_uBuffer = 0;
    std::uint32_t m_uSize = 0;
    std::uint32_t m_uStride = 0;
    std::uint32_t m_uUsage = resource::BufferUsage_Default;
};

// How an element's bytes are read: by its size (vertexFormatForSize), or as four bytes scaled to
// 0..1 (colours packed in one 32-bit word, such as the GUI's).
enum class ElementFormat : std::uint8_t { BySize, UNorm8x4 };

struct VertexElement {
    std::string semanticName;
    std::uint32_t size = 0;
    std::uint32_t semanticIndex = 0;
    std::uint32_t inputSlot = 0;
    bool perVertex = true;
    ElementFormat format = ElementFormat::BySize;
};

// The GL attribute location of a semantic; -1 for one the table does not know. The locations
// are what every shader's inputs declare with layout(location = n):
//   POSITION 0, NORMAL 1, TANGENT 2, BITANGENT 3, COLOR 4, TEXCOORD0-3 5-8, INDICES 9,
//   WEIGHTS 10, LTW0-3 11-14, CD0 15, CD1-2 2-3 (per-instance data; never beside a tangent frame).
int attributeLocation(const std::string& semanticName, std::uint32_t semanticIndex);

class GLShader;

// An input layout as a vertex array object: attribute formats, their input slots (GL binding
// points) and per-instance step rates. Vertex buffers are attached by the device at draw time.
class GLLayout final : public GLResource {
public:
    ~GLLayout() override;
    std::uint32_t* getNative(NativeKind) override { return &m_uVertexArray; }
    std::uint32_t* getResource() override { return &m_uVertexArray; }

    void addElement(std::uint32_t semanticIndex, std::uint32_t size, std::uint32_t slot,
                    bool perVertex, const std::string& semanticName);
    void addElement(const VertexElement& element);
    // Builds the vertex array from the elements (at most 32). Inputs of the shader's vertex
    // stage that no element feeds are logged.
    void create(GLShader* shader);
    // True when the elements feed every input of the shader's vertex stage. An input left unfed
    // reads a constant, which collapses whatever reads a matrix there; each stage found unfed is
    // logged once, naming what it misses.
    bool feeds(GLShader& shader);
    // Byte offset of each converted element: 0 at the first element and wherever the input
    // slot changes, else right after the previous element.
    std::vector<std::uint32_t> computeOffsets() const;
    // Vertex array deleted by the owner before it deletes the wrapper.
    void releaseNative();

    std::uint32_t m_uVertexArray = 0;
    std::vector<VertexElement> m_elements;
    // Attribute locations the elements feed, one bit each (set by create).
    std::uint32_t m_uFed = 0;
    // Vertex programs already reported as not fed.
    std::vector<std::uint32_t> m_reportedPrograms;
};

}  // namespace rend
