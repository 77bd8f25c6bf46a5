#pragma once
// The machine description the device logs once at start-up.
#include <cstdint>
#include <string>

namespace rend {

struct HardwareReport {
    std::string gpuName;
    std::uint32_t dedicatedVideoMemoryMb = 0;
    std::uint32_t sharedSystemMemoryMb = 0;
    std::string cpuBrand;
    std::uint64_t totalRamMb = 0;
    std::uint64_t availableRamMb = 0;
};

// The processor's brand text (empty when the processor gives none).
std::string readCpuBrand();
// Total and available physical memory in MiB.
void readPhysicalMemory(std::uint64_t& totalMb, std::uint64_t& availableMb);
// Needs the context current: the renderer's name, and video memory where the driver tells it
// (0 otherwise).
HardwareReport gatherHardwareReport();
// The six report lines, on the System channel in the warning colour.
void logHardwareReport(const HardwareReport& report);

}  // namespace rend
