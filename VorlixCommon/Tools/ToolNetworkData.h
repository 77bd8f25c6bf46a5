#pragma once
// Values a tool carries beyond its kind and owner, chosen on the owner's client: sent to the
// server in message 172 and replicated to everyone inside the tool's update state. Owned by
// exactly one Tool, which deletes it.
#include <cstdint>
#include <functional>

class BitStream;

class IToolNetworkData {
public:
    IToolNetworkData();
    virtual ~IToolNetworkData();
    IToolNetworkData(const IToolNetworkData&) = delete;
    IToolNetworkData& operator=(const IToolNetworkData&) = delete;

    virtual void write(BitStream& stream) const = 0;
    // False when the stream ends inside the values; nothing changes then.
    [[nodiscard]] virtual bool read(BitStream& stream) = 0;

    bool isDirty() const { return m_bDirty; }
    void setDirty(bool dirty) { m_bDirty = dirty; }

    // Network data objects made and alive so far in this process.
    static std::int32_t totalAllocations();
    static std::int32_t currentAllocations();

private:
    bool m_bDirty = false;
};

// The paint tool's colour (0xAABBGGRR).
class PaintToolNetworkData : public IToolNetworkData {
public:
    static constexpr std::uint32_t kInitialColor = 0xFFEEEEEEu;

    void write(BitStream& stream) const override;
    // Calls the colour-changed callback when the colour read differs from the one held.
    [[nodiscard]] bool read(BitStream& stream) override;

    std::uint32_t getColor() const { return m_uColor; }
    void setColor(std::uint32_t color) { m_uColor = color; }
    // An empty function is replaced by one that does nothing.
    void setColorChangedCallback(std::function<void()> callback);

private:
    std::uint32_t m_uColor = kInitialColor;
    std::function<void()> m_onColorChanged = [] {};
};
