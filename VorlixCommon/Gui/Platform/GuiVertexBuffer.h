#pragma once
// A triangle list of the GUI's vertices, kept on the CPU and copied to a dynamic device buffer
// on unlock.
#include <memory>
#include <vector>

#include <MyGUI_IVertexBuffer.h>

namespace rend {
class GLBuffer;
}

class GuiVertexBuffer : public MyGUI::IVertexBuffer {
public:
    GuiVertexBuffer();
    ~GuiVertexBuffer() override;

    void setVertexCount(std::size_t count) override;
    std::size_t getVertexCount() const override { return m_vertices.size(); }
    MyGUI::Vertex* lock() override;
    void unlock() override;

    // Null before the first unlock with vertices.
    rend::GLBuffer* getBuffer() const { return m_buffer.get(); }

private:
    std::vector<MyGUI::Vertex> m_vertices;
    std::unique_ptr<rend::GLBuffer> m_buffer;
};
