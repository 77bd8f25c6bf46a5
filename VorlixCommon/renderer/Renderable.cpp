/*
 * Sets up a renderable's storage and, on destruction, reports a still registered one through a
 * shared hook, so that no processor keeps a dangling pointer.
 */
#include "VorlixCommon/renderer/Renderable.h"

#include <utility>

namespace rend {

namespace {
Renderable::RemoveHook& removeHook()
{
    // Being local, the hook is constructed on first use, whatever the initialisation order of
    // other statics.
    static Renderable::RemoveHook hook;
    return hook;
}
}  // namespace

void Renderable::setRemoveHook(RemoveHook hook) { removeHook() = std::move(hook); }

Renderable::Renderable(bool instanced)
{
    if (instanced)
        m_uFlags |= RENDERABLE_INSTANCED;
    else
        m_transforms.emplace_back();
}

Renderable::Renderable(bool instanced, std::uint32_t lodCount, std::uint32_t subMeshCount) : Renderable(instanced)
{
    m_lods.resize(lodCount);
    m_lodDistances.resize(lodCount, 0.0f);
    for (RenderableLod& lod : m_lods)
        lod.subMeshes.resize(subMeshCount);
}

Renderable::~Renderable()
{
    // The hook is empty once the frame pipeline has cleared it, and calling an empty std::function
    // would throw.
    if (m_uPassBits != 0 && removeHook())
        removeHook()(*this, m_uProcessorIndex, m_uPassBits);
}

}  // namespace rend
