/*
 * Adds the sky to the given processor on construction and removes it again before the renderable
 * is freed.
 */
#include "game/Session/SessionScene.h"

#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/SkyRenderable.h"

SessionScene::SessionScene(rend::RenderableProcessor& processor)
{
    m_sky = std::make_unique<rend::SkyRenderable>();
    m_sky->addTo(processor);
}

SessionScene::~SessionScene()
{
    if (m_sky)
        m_sky->remove();
}
