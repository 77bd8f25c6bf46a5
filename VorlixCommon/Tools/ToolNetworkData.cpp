/*
 * Counts the network data objects of the process and carries the paint tool's one value, a 32-bit
 * colour, to and from a stream.
 */
#include "VorlixCommon/Tools/ToolNetworkData.h"

#include <atomic>

#include "VorlixCommon/Network/BitStream.h"

namespace {
// Raised from the simulation chore and the main thread alike.
std::atomic<std::int32_t> g_toolDataTotal{0};
std::atomic<std::int32_t> g_toolDataCurrent{0};
}  // namespace

IToolNetworkData::IToolNetworkData()
{
    ++g_toolDataTotal;
    ++g_toolDataCurrent;
}

IToolNetworkData::~IToolNetworkData() { --g_toolDataCurrent; }

std::int32_t IToolNetworkData::totalAllocations() { return g_toolDataTotal.load(); }
std::int32_t IToolNetworkData::currentAllocations() { return g_toolDataCurrent.load(); }

void PaintToolNetworkData::write(BitStream& stream) const { stream.write(m_uColor); }

bool PaintToolNetworkData::read(BitStream& stream)
{
    std::uint32_t color = 0;
    if (!stream.read(color)) return false;
    const bool changed = color != m_uColor;
    m_uColor = color;
    // Runs after the colour is stored, so a callback that calls getColor() gets the new one.
    // setColor does not call it.
    if (changed) m_onColorChanged();
    return true;
}

void PaintToolNetworkData::setColorChangedCallback(std::function<void()> callback)
{
    // read calls the function without a test, and calling an empty std::function throws.
    m_onColorChanged = callback ? std::move(callback) : std::function<void()>([] {});
}
