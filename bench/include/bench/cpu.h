// Lumora FX copy benchmark — processor identification.
//
// CpuIdentify reads the type word (CPUID leaf 1, EAX AND 0x3FFF: stepping bits 0-3, model 4-7,
// family 8-11, processor type 12-13), names the processor and tests MMX. The results live in the
// process-wide variables below, which the benchmark's report prints under their own names.
//
// The processor is reached through a CpuProbe. The default one uses the compiler's CPUID support,
// with the availability check (__get_cpuid_max) standing in for a fault guard: a processor or a
// build without CPUID answers "unavailable", which gives the values of a CPUID fault.
#pragma once

#include <cstdint>

namespace bench {

// Start values in brackets; CpuIdentify sets them back to these before it decides.
extern std::int32_t gProcessorType;         // [0] type word AND 0x3FFF; 0 without CPUID
extern std::int32_t gIsPentiumProcessor;    // [0] 1 for family 5
extern std::int32_t gIsPentiumProProcessor; // [0] 1 for family 6, model 1
extern std::int32_t gIsPentiumIIProcessor;  // [0] 1 for family 6, model 3
extern std::int32_t gHasMMXTechnology;      // [0] 1 when CPUID reports MMX and EMMS executes
extern std::int32_t gFloatingEmulation;     // [0] never changed
extern const char* gSignature;              // ["Unknown CPU"] name of the processor
extern std::int32_t gSupportsCPUID;         // [1] 0 when CPUID is unavailable

// How identification reaches the processor.
struct CpuProbe {
    // Executes CPUID for `leaf` into regs (EAX, EBX, ECX, EDX); false when CPUID is unavailable
    // or the leaf lies beyond the highest one the processor has.
    bool (*cpuid)(std::uint32_t leaf, std::uint32_t regs[4]);
    // Executes EMMS; false when the system does not permit MMX instructions.
    bool (*emms)();
};

// The probe of this processor.
CpuProbe CpuDefaultProbe();
// Replaces the probe (copied); null restores the default.
void CpuSetProbe(const CpuProbe* probe);

// CPUID leaf 1 EAX AND 0x3FFF, or 0 without CPUID.
std::int32_t CpuReadType();
// 1 when CPUID leaf 1 reports MMX (EDX bit 23) and EMMS executes, else 0; sets gSupportsCPUID to
// 0 when CPUID is unavailable.
std::int32_t CpuTestMMX();
// Fills the variables above. family = (type >> 8) & 0xF, model = (type >> 4) & 0xF; first match:
//   family 5                      gIsPentiumProcessor = 1, "Intel Pentium" (a family-5 processor
//                                 whose leaf-0 vendor text is "AuthenticAMD" takes its own name
//                                 from the type AND 0xFF0: "AMD K5 Model 0".."3", "AMD K6")
//   family 6, model 1             gIsPentiumProProcessor = 1, "Intel Pentium Pro"
//   family 6, model 3             gIsPentiumIIProcessor = 1, "Intel Pentium II"
//   type AND 0xFF0 == 0x400       "AMD 486/Am5x86"
//   anything else                 the start values ("Unknown CPU")
void CpuIdentify();

} // namespace bench
