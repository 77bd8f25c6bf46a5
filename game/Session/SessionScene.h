#pragma once
// What a play session shows in the frame beside its creations (drawn by the client world's
// creation registry) and its ground (the client world's terrain): the sky. Made and destroyed on
// the main thread while the frame's device is current.
#include <memory>

namespace rend {
class RenderableProcessor;
class SkyRenderable;
}  // namespace rend

class SessionScene {
public:
    explicit SessionScene(rend::RenderableProcessor& processor);
    ~SessionScene();
    SessionScene(const SessionScene&) = delete;
    SessionScene& operator=(const SessionScene&) = delete;

    bool showsSky() const { return static_cast<bool>(m_sky); }

private:
    std::unique_ptr<rend::SkyRenderable> m_sky;
};
