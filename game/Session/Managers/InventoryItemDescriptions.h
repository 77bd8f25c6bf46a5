#pragma once
// The descriptions of every inventory item.
#include <cstdint>

class InventoryItemDescriptions {
public:
    virtual ~InventoryItemDescriptions() = default;
    virtual void load() = 0;
};
