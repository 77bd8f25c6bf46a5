/*
 * Stands in for a terrain generator with heights from a callback and one fixed colour, so that
 * tests control what a load reads. Its lock does not exclude a second caller: it marks the
 * generator as held and notes when two holders overlap. With holdLoads set, lock() also parks its
 * caller until releaseLoads(), and awaitHeldLoad() tells the test when a load has got that far.
 * The flags shared between the test's thread and the loading thread are atomic; the mutex and
 * condition variable serve only the gate.
 */
#pragma once
// A generator for the client terrain's tests: heights and colours the test chooses, every call
// recorded by kind, and an optional gate that holds a load inside the generator's lock.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "VorlixCommon/Terrain/TerrainGenerator.h"

namespace clientterraintest {

class SampleGenerator : public terrain::ITerrainGenerator {
public:
    using Height = std::function<float(std::int32_t x, std::int32_t y)>;
    explicit SampleGenerator(Height height = [](std::int32_t, std::int32_t) { return 0.0f; }) : m_height(std::move(height))
    {
    }

    struct Call {
        char kind;  // 'h' height, 'c' colour, 'm' material
        std::int32_t x, y, level;
    };

    void initialize() override {}
    void create(std::uint32_t, const terrain::CellBounds&) override {}
    void load() override {}
    void lock() override
    {
        // exchange returns the former state, so a second lock before unlock() is recorded in
        // overlapped instead of waiting.
        if (m_locked.exchange(true)) overlapped = true;
        ++locks;
        if (holdLoads) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_inside = true;
            m_changed.notify_all();
            // The flag is tested again under the mutex, so a wake-up without a release keeps the
            // load parked.
            m_changed.wait(lock, [this] { return !holdLoads.load(); });
        }
    }
    void unlock() override { m_locked = false; }
    bool isLocked() const { return m_locked; }
    float getHeightAt(std::int32_t x, std::int32_t y, std::int32_t level) override
    {
        // Of the data calls, only this one throws; it does so on the caller's thread, while that
        // caller may hold the lock.
        if (throwing) throw std::runtime_error("height data unreadable");
        if (recording) calls.push_back({'h', x, y, level});
        return m_height(x, y);
    }
    terrain::PackedColor getColorAt(int x, int y, int level) override
    {
        if (recording) calls.push_back({'c', x, y, level});
        return colour;
    }
    void getMaterialAt(int x, int y, int level, std::uint32_t& first, std::uint32_t& second) override
    {
        if (recording) calls.push_back({'m', x, y, level});
        first = 0x000000FFu;
        second = 0;
    }
    std::int8_t getClutterIdxAt(int, int) override { return -1; }
    std::string getEffectMaterialAt(std::int32_t, std::int32_t) override { return "Grass"; }
    const std::vector<terrain::TerrainAssetInstance>& getAssetsForCell(std::int32_t, std::int32_t, std::int32_t) override
    {
        // The interface returns a reference, so the empty list has to be a member that lives as
        // long as the generator.
        return m_noAssets;
    }
    const std::vector<terrain::TerrainResourceInstance>& getResourcesForCell(std::int32_t, std::int32_t) override
    {
        return m_noResources;
    }
    const std::vector<terrain::TerrainCreationInstance>& getCreationsForCell(std::int32_t, std::int32_t) override
    {
        return m_noCreations;
    }

    // Blocks until a held load is inside the lock.
    void awaitHeldLoad()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_inside; });
    }
    void releaseLoads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared under the mutex, so the change cannot fall between a waiter's test of the flag
        // and its sleep, where the notification would be lost.
        holdLoads = false;
        m_changed.notify_all();
    }

    std::atomic<bool> holdLoads{false};
    std::atomic<bool> throwing{false};
    std::atomic<bool> overlapped{false};
    std::atomic<int> locks{0};
    bool recording = false;
    // Filled without a lock, so it should be read only when no load is running.
    std::vector<Call> calls;
    terrain::PackedColor colour = 0xFFFFFFFFu;

private:
    Height m_height;
    std::atomic<bool> m_locked{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Stays true after the first held load, so awaitHeldLoad() returns at once from then on.
    bool m_inside = false;
    std::vector<terrain::TerrainAssetInstance> m_noAssets;
    std::vector<terrain::TerrainResourceInstance> m_noResources;
    std::vector<terrain::TerrainCreationInstance> m_noCreations;
};

}  // namespace clientterraintest
