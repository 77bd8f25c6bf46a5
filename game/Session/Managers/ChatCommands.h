#pragma once
// The chat commands a player can type.
#include <cstdint>

class ChatCommands {
public:
    virtual ~ChatCommands() = default;
    virtual void registerBuiltInCommands() = 0;
};
