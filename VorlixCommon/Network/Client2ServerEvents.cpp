/*
 * Keeps a global pointer to the live request queues, set on construction and cleared on
 * destruction.
 */
#include "VorlixCommon/Network/Client2ServerEvents.h"

#include "VorlixCommon/Framework/Assert.h"

Client2ServerEvents* g_vorlixClient2ServerEvents = nullptr;

Client2ServerEvents::Client2ServerEvents()
{
    VORLIX_ASSERT(g_vorlixClient2ServerEvents == nullptr);
    g_vorlixClient2ServerEvents = this;
}

Client2ServerEvents::~Client2ServerEvents()
{
    // Another instance's registration is left alone.
    if (g_vorlixClient2ServerEvents == this)
        g_vorlixClient2ServerEvents = nullptr;
}
