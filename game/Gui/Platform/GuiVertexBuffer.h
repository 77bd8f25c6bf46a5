#pragma once
// A triangle list of the GUI's vertices, kept on the CPU and copied to a GL buffer on unlock.
#include <cstdint>
#include <vector>

#include <MyGUI_IVertexBuffer.h>

class GuiVertexBuffer : public MyGUI::IVertexBuffer {
public:
    GuiVertexBuffer();
    ~GuiVertexBuffer() override;

    void setVertexCount(std::size_t count) override;
    std::size_t getVertexCount() const override { return m_vertices.size(); }
    MyGUI::Vertex* lock() override;
    void unlock() override;

    // The vertex array object that draws this buffer; 0 before the first unlock.
    std::uint32_t getVertexArray() const { return m_uVertexArray; }

private:
    std::vector<MyGUI::Vertex> m_vertices;
    std::uint32_t m_uBuffer = 0;
    std::uint32_t m_uVertexArray = 0;
    std::size_t m_uCapacity = 0;
};
