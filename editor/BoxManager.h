#pragma once
// The box system (type 2): box objects as instance slots of one outline renderable. Nothing in
// the editor makes boxes, so its id table stays empty and it only answers the interface.
#include <map>
#include <string>
#include <vector>

#include "editor/OrdwrightInterface.h"

namespace ordwright {

class BoxManager : public OrdwrightInterface {
public:
    // One instance at slot 0 with the identity transform.
    void initialize();
    const std::vector<Transform>& instances() const { return m_instances; }

    const std::string& getName(int id) override { return m_empty; }
    Transform getTransform(int id) override;
    void setTransform(int id, const Transform& transform) override;
    void setProperty(int, const std::string&, std::uint32_t) override {}
    Bounds getBounds(int) override { return Bounds{}; }
    void select(int) override {}
    void deselect(int) override {}
    void remove(int) override {}
    int getSystemType() override { return BoxSystem; }

private:
    std::map<int, int> m_slots;
    std::vector<Transform> m_instances;
    std::string m_empty;
};

}  // namespace ordwright
