/*
 * Ties a chest part to an item container and animates its lid. The server creates the container
 * while loading the definition and destroys it with the chest; the creation data carries its id,
 * by which a reader looks it up in the container manager. The lid moves in updateLid, and
 * postSynchronize publishes its position as the pose.
 */
#include "VorlixCommon/Interactables/ChestController.h"

#include <algorithm>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"

ChestController::ChestController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Chest;
}

bool ChestController::loadDefinition(const Json::Value& typeData)
{
    const Json::Value& size = typeData.isObject() ? typeData["size"] : Json::Value::nullSingleton();
    // A size that is missing, negative or not an integer falls back to the default.
    const std::uint64_t slots = size.isUInt() ? size.asUInt() : kDefaultSize;
    if (!m_container && SharedCore::isServer() && g_vorlixContainerManager) {
        // Clamped before the cast: 70000 slots become 65535 instead of wrapping to 4464.
        m_container = g_vorlixContainerManager->createContainer(
            static_cast<std::uint16_t>(std::min<std::uint64_t>(slots, 0xFFFF)), 0xFFFF);
        if (m_container) m_container->markChanged();
    }
    return true;
}

void ChestController::destroy()
{
    if (SharedCore::isServer()) destroyContainer();
    ControllerBase::destroy();
}

std::shared_ptr<Container2> ChestController::getContainer(std::int32_t index) const
{
    return index == 0 ? m_container : nullptr;
}

bool ChestController::hasContainer() const
{
    return m_container && !m_container->isEmpty();
}

bool ChestController::onInteract(const std::shared_ptr<NetObj>&)
{
    return controllerOpenGuiHook(self());
}

void ChestController::postSynchronize(std::uint32_t)
{
    // getPoseWeight returns this copy, so the visible pose changes only at a synchronize and not
    // in the middle of lid updates.
    m_lidPose = m_lidPosition;
}

void ChestController::writeCreationData(BitStream& stream, bool toDatabase) const
{
    VORLIX_ASSERT(m_container);
    // Id 0 stands for no container.
    stream.write(static_cast<std::uint32_t>(m_container ? m_container->getId() : 0));
    ControllerBase::writeCreationData(stream, toDatabase);
}

void ChestController::readCreationData(BitStream& stream, bool fromDatabase)
{
    std::uint32_t containerId = 0;
    if (!stream.read(containerId)) {
        LOG_ERROR("Chest ", getId(), ": creation data ends before the container id");
        return;
    }
    // The container must already be known to the manager when the chest is read. It is looked up
    // before the base class attaches the chest to its host.
    if (!m_container && g_vorlixContainerManager)
        m_container = g_vorlixContainerManager->getContainer(static_cast<std::int32_t>(containerId));
    VORLIX_ASSERT(m_container);
    ControllerBase::readCreationData(stream, fromDatabase);
}

void ChestController::destroyContainer()
{
    if (m_container) m_container->destroy();
}

void ChestController::updateLid(float dt)
{
    // At 10 units a second, a dt of 0.02 moves the lid by 0.2, so five such steps open it.
    m_lidPosition = std::clamp(m_lidPosition + (m_open ? dt : -dt) * 10.0f, 0.0f, 1.0f);
}

void ChestController::setOpen(std::int32_t, std::int32_t, bool open)
{
    m_open = open;
}
