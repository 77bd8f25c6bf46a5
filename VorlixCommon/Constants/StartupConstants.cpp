#include "VorlixCommon/Constants/StartupConstants.h"

#include <atomic>
#include <cmath>
#include <ctime>

std::mt19937 scriptRandomEngine(static_cast<std::uint32_t>(std::time(nullptr)));

namespace {

std::atomic<std::uint32_t> g_randState{1};

std::array<float, 3> normalisedLightDirection()
{
    const float x = 0.25f, y = 0.75f, z = -0.75f;
    const float length = std::sqrt(x * x + y * y + z * z);
    const float inverse = 1.0f / length;
    return {inverse * x, inverse * y, inverse * z};
}

}  // namespace

int vorlixRand()
{
    // A linear congruential step whose bits 16..30 are the result; the state advances atomically
    // so concurrent callers never draw the same value twice from one state.
    std::uint32_t state = g_randState.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = state * 1664525u + 1013904223u;
    } while (!g_randState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

void vorlixSrand(std::uint32_t seed)
{
    g_randState.store(seed, std::memory_order_relaxed);
}

const std::array<float, 3> lightDirection = normalisedLightDirection();
