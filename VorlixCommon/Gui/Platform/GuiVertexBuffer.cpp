/*
 * Keeps the GUI's vertices in a CPU vector that the caller sizes and fills, and copies the whole
 * vector to a device buffer on unlock. The device buffer is made on the first unlock that has
 * vertices and replaced when it is too small.
 */
#include "VorlixCommon/Gui/Platform/GuiVertexBuffer.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/GLDevice.h"

GuiVertexBuffer::GuiVertexBuffer() = default;

GuiVertexBuffer::~GuiVertexBuffer() = default;

// Resizing can move the storage, so a pointer from an earlier lock must not be used after this.
void GuiVertexBuffer::setVertexCount(std::size_t count) { m_vertices.resize(count); }

MyGUI::Vertex* GuiVertexBuffer::lock() { return m_vertices.data(); }

void GuiVertexBuffer::unlock()
{
    rend::GLDevice* device = rend::GLDevice::getCurrent();
    if (m_vertices.empty() || device == nullptr) return;
    const std::size_t bytes = m_vertices.size() * sizeof(MyGUI::Vertex);
    if (bytes > 0xFFFFFFFFu) {
        LOG_ERROR("GUI vertex buffer of ", m_vertices.size(), " vertices is too large");
        return;
    }
    if (!m_buffer || m_buffer->m_uSize < bytes) {
        // Buffers only grow.
        auto buffer = std::make_unique<rend::GLBuffer>();
        buffer->m_name = "GuiVertices";
        if (device->createBuffer(nullptr, *buffer,
                                 {static_cast<std::uint32_t>(bytes), sizeof(MyGUI::Vertex), rend::resource::BufferUsage_Dynamic}) !=
            rend::DeviceResult::Success)
            return;
        // Replaced only once creation has succeeded; a failure keeps the smaller buffer.
        m_buffer = std::move(buffer);
    }
    m_buffer->updateDynamic(m_vertices.data(), static_cast<std::uint32_t>(bytes));
}
