// Lumora FX copy benchmark — processor identification.
#include "bench/cpu.h"

#include <cstring>

#include "bench_x86.h"

namespace bench {

// CpuIdentify resets this whole group before it probes, so a repeated call keeps nothing from the
// one before. CpuTestMMX also writes gSupportsCPUID.
std::int32_t gProcessorType = 0;
std::int32_t gIsPentiumProcessor = 0;
std::int32_t gIsPentiumProProcessor = 0;
std::int32_t gIsPentiumIIProcessor = 0;
std::int32_t gHasMMXTechnology = 0;
std::int32_t gFloatingEmulation = 0;
const char* gSignature = "Unknown CPU";
std::int32_t gSupportsCPUID = 1;

namespace {

// Keeps bits 0 to 13 of leaf 1 EAX and drops the extended model and family above them: 0x906EA
// becomes 0x06EA, read as family 6, model 14.
constexpr std::uint32_t kTypeMask = 0x3FFF;
constexpr std::uint32_t kMmxFlag = 0x800000; // CPUID leaf 1, EDX bit 23

#if LUMORA_BENCH_X86
bool NativeCpuid(std::uint32_t leaf, std::uint32_t regs[4]) {
    // __get_cpuid_max tests the EFLAGS ID bit on 32-bit processors: 0 means no CPUID at all.
    const auto highest = static_cast<unsigned int>(__get_cpuid_max(leaf & 0x80000000u, nullptr));
    // A leaf above the highest supported one may return another leaf's data, so it counts as a
    // failure and regs stays untouched.
    if (highest == 0 || leaf > highest) return false;
    unsigned int a = 0, b = 0, c = 0, d = 0;
    __cpuid(leaf, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
    return true;
}
// The target attribute lets _mm_empty compile even when the rest of the file is built without MMX.
__attribute__((target("mmx"))) bool NativeEmms() {
    _mm_empty();
    return true;
}
#else
bool NativeCpuid(std::uint32_t, std::uint32_t*) {
    return false;
}
bool NativeEmms() {
    return false;
}
#endif

CpuProbe probe{NativeCpuid, NativeEmms};

// Names of family-5 processors of the other maker, by type AND 0xFF0.
struct AmdName {
    std::uint32_t typeModel;
    const char* name;
};
constexpr AmdName kAmdFamily5[] = {
    {0x500, "AMD K5 Model 0"}, {0x510, "AMD K5 Model 1"}, {0x520, "AMD K5 Model 2"},
    {0x530, "AMD K5 Model 3"}, {0x560, "AMD K6"},
};

bool VendorIsAmd() {
    std::uint32_t regs[4] = {};
    if (!probe.cpuid(0, regs)) return false;
    // Twelve bytes are filled; the zeroed thirteenth ends the string for strcmp.
    char vendor[13] = {};
    std::memcpy(vendor, &regs[1], 4); // EBX, EDX, ECX spell the vendor text
    std::memcpy(vendor + 4, &regs[3], 4);
    std::memcpy(vendor + 8, &regs[2], 4);
    return std::strcmp(vendor, "AuthenticAMD") == 0;
}

const char* Family5Name(std::uint32_t type) {
    if (VendorIsAmd())
        for (const AmdName& n : kAmdFamily5)
            if ((type & 0xFF0) == n.typeModel) return n.name;
    return "Intel Pentium";
}

} // namespace

CpuProbe CpuDefaultProbe() {
    return CpuProbe{NativeCpuid, NativeEmms};
}

void CpuSetProbe(const CpuProbe* p) {
    // The probe is copied, so the caller's struct need not outlive the call; null restores the
    // native functions.
    probe = p ? *p : CpuDefaultProbe();
}

std::int32_t CpuReadType() {
    std::uint32_t regs[4] = {};
    if (!probe.cpuid(1, regs)) return 0;
    return static_cast<std::int32_t>(regs[0] & kTypeMask);
}

std::int32_t CpuTestMMX() {
    std::uint32_t regs[4] = {};
    if (!probe.cpuid(1, regs)) {
        // Nothing here sets the flag back to 1, so CpuIdentify must do its reset before calling
        // this.
        gSupportsCPUID = 0;
        return 0;
    }
    if ((regs[3] & kMmxFlag) == 0) return 0;
    // EMMS is an invalid opcode on a processor without MMX, so it runs only once the feature bit
    // is seen.
    return probe.emms() ? 1 : 0;
}

void CpuIdentify() {
    gProcessorType = 0;
    gIsPentiumProcessor = 0;
    gIsPentiumProProcessor = 0;
    gIsPentiumIIProcessor = 0;
    gHasMMXTechnology = 0;
    gFloatingEmulation = 0;
    gSignature = "Unknown CPU";
    gSupportsCPUID = 1;

    gProcessorType = CpuReadType();
    gHasMMXTechnology = CpuTestMMX();
    const auto type = static_cast<std::uint32_t>(gProcessorType);
    // Type 0x0633 gives family 6, model 3. A failed probe gives type 0, which matches no branch
    // and leaves "Unknown CPU".
    const std::uint32_t family = (type >> 8) & 0xF;
    const std::uint32_t model = (type >> 4) & 0xF;
    if (family == 5) {
        gIsPentiumProcessor = 1;
        gSignature = Family5Name(type);
    } else if (family == 6 && model == 1) {
        gIsPentiumProProcessor = 1;
        gSignature = "Intel Pentium Pro";
    } else if (family == 6 && model == 3) {
        gIsPentiumIIProcessor = 1;
        gSignature = "Intel Pentium II";
    } else if ((type & 0xFF0) == 0x400) {
        gSignature = "AMD 486/Am5x86";
    }
}

} // namespace bench
