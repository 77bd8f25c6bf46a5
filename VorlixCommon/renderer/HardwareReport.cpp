/*
 * Collects the graphics, processor and memory figures of the machine and writes them to the log.
 * Gathering asks GL for the renderer and video memory, the kernel for physical memory and the
 * CPUID instruction for the brand text. A source that gives no answer leaves an empty text or 0,
 * so the report can always be logged.
 */
#include "VorlixCommon/renderer/HardwareReport.h"

#include <epoxy/gl.h>
#include <sys/sysinfo.h>

#include <cstring>
#include <fstream>
#include <sstream>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "VorlixCommon/Framework/Console.h"

namespace rend {

std::string readCpuBrand()
{
    char brand[64] = {};
#if defined(__x86_64__) || defined(__i386__)
    unsigned int registers[4] = {};
    const unsigned int highest = __get_cpuid_max(0x80000000u, nullptr);
    // The brand text takes three extended leaves, up to 0x80000004; a processor that stops earlier
    // has none.
    if (highest < 0x80000004u)
        return {};
    for (unsigned int leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
        __get_cpuid(leaf, &registers[0], &registers[1], &registers[2], &registers[3]);
        // Each leaf gives 16 characters, so the last one lands at offset 32 and 48 bytes are
        // filled. The rest of the 64-byte buffer stays zero and ends the text.
        std::memcpy(brand + (leaf - 0x80000002u) * 16, registers, 16);
    }
#endif
    return std::string(brand, strnlen(brand, sizeof(brand)));
}

void readPhysicalMemory(std::uint64_t& totalMb, std::uint64_t& availableMb)
{
    totalMb = 0;
    availableMb = 0;
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        // Widened before multiplying, so the byte count cannot overflow where unsigned long has 32
        // bits. 4194304 units of 4096 bytes make 16384 MiB.
        totalMb = (static_cast<std::uint64_t>(info.totalram) * info.mem_unit) >> 20;
        availableMb = (static_cast<std::uint64_t>(info.freeram) * info.mem_unit) >> 20;
    }
    // Free memory leaves out the page cache the system would give up; the kernel's own
    // estimate of what is available counts it.
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        // Matches only at the start of the line; 13 is the length of the label. The value is in
        // KiB, so 8388608 becomes 8192 MiB. Without this line, the free memory from sysinfo
        // stands.
        if (line.rfind("MemAvailable:", 0) == 0) {
            std::istringstream fields(line.substr(13));
            std::uint64_t kilobytes = 0;
            if (fields >> kilobytes)
                availableMb = kilobytes >> 10;
            break;
        }
    }
}

HardwareReport gatherHardwareReport()
{
    HardwareReport report;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString can return null, and a std::string must not be built from that.
    report.gpuName = renderer ? renderer : "";
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
        GLint kilobytes = 0;
        glGetIntegerv(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, &kilobytes);
        report.dedicatedVideoMemoryMb = static_cast<std::uint32_t>(kilobytes) >> 10;
    }
    readPhysicalMemory(report.totalRamMb, report.availableRamMb);
    report.cpuBrand = readCpuBrand();
    return report;
}

void logHardwareReport(const HardwareReport& report)
{
    auto line = [](const std::string& text) { logWrite(text, LogColour::Warning, LogFlag::System); };
    line("GPU: " + report.gpuName);
    line("Dedicated Video Memory: " + std::to_string(report.dedicatedVideoMemoryMb) + " Mb");
    line("Shared System Memory: " + std::to_string(report.sharedSystemMemoryMb) + " Mb");
    line("CPU: " + report.cpuBrand);
    line("Total RAM: " + std::to_string(report.totalRamMb) + " Mb");
    line("Available RAM: " + std::to_string(report.availableRamMb) + " Mb");
}

}  // namespace rend
