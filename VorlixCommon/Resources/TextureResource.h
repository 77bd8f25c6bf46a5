#pragma once
// A texture record: users hold the record and draw its current texture, the loaded one once its
// ready flag is set, else the fallback.
#include <atomic>
#include <memory>
#include <string>

#include "VorlixCommon/renderer/GLTexture.h"

class TextureResource {
public:
    rend::GLTexture* getCurrentTexture() const
    {
        return m_bReady.load(std::memory_order_acquire) && m_texture ? m_texture.get() : m_pFallback;
    }

    std::string m_name;
    std::unique_ptr<rend::GLTexture> m_texture;
    rend::GLTexture* m_pFallback = nullptr;
    std::atomic<bool> m_bReady{false};
};
