#include "game/Gui/Platform/GuiVertexBuffer.h"

#include <epoxy/gl.h>

#include <cstddef>

GuiVertexBuffer::GuiVertexBuffer() = default;

GuiVertexBuffer::~GuiVertexBuffer()
{
    if (m_uVertexArray != 0) glDeleteVertexArrays(1, &m_uVertexArray);
    if (m_uBuffer != 0) glDeleteBuffers(1, &m_uBuffer);
}

void GuiVertexBuffer::setVertexCount(std::size_t count) { m_vertices.resize(count); }

MyGUI::Vertex* GuiVertexBuffer::lock() { return m_vertices.data(); }

void GuiVertexBuffer::unlock()
{
    if (m_uVertexArray == 0) {
        glCreateBuffers(1, &m_uBuffer);
        glCreateVertexArrays(1, &m_uVertexArray);
        // The vertex as the GUI library lays it out in memory: position (3 floats), colour (4
        // bytes R, G, B, A, since the render manager asks for ABGR words), texture coordinates.
        glVertexArrayVertexBuffer(m_uVertexArray, 0, m_uBuffer, 0, sizeof(MyGUI::Vertex));
        glEnableVertexArrayAttrib(m_uVertexArray, 0);
        glEnableVertexArrayAttrib(m_uVertexArray, 1);
        glEnableVertexArrayAttrib(m_uVertexArray, 2);
        glVertexArrayAttribFormat(m_uVertexArray, 0, 3, GL_FLOAT, GL_FALSE, offsetof(MyGUI::Vertex, x));
        glVertexArrayAttribFormat(m_uVertexArray, 1, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(MyGUI::Vertex, colour));
        glVertexArrayAttribFormat(m_uVertexArray, 2, 2, GL_FLOAT, GL_FALSE, offsetof(MyGUI::Vertex, u));
        glVertexArrayAttribBinding(m_uVertexArray, 0, 0);
        glVertexArrayAttribBinding(m_uVertexArray, 1, 0);
        glVertexArrayAttribBinding(m_uVertexArray, 2, 0);
    }
    if (m_vertices.empty()) return;
    std::size_t bytes = m_vertices.size() * sizeof(MyGUI::Vertex);
    if (m_vertices.size() > m_uCapacity) {
        // Buffers only grow; mutable storage so that a larger one can replace the old.
        glNamedBufferData(m_uBuffer, static_cast<GLsizeiptr>(bytes), m_vertices.data(), GL_DYNAMIC_DRAW);
        m_uCapacity = m_vertices.size();
    } else {
        glNamedBufferSubData(m_uBuffer, 0, static_cast<GLsizeiptr>(bytes), m_vertices.data());
    }
}
