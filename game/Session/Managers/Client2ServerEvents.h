#pragma once
// The client's queue of events bound for the server.
#include <cstdint>

class Client2ServerEvents {
public:
    virtual ~Client2ServerEvents() = default;
};
