// Processor identification through a fake CPUID: the decoding table and the processor itself.
#include <gtest/gtest.h>

#include <cstdio>

#include "bench_test_support.h"

namespace {

using namespace benchtest;

using CpuIdentify = FakePlatform;

// The cases run in one sequence, so a flag left over from the case before would show.
TEST_F(CpuIdentify, DecodesTypeWords) {
    struct Case {
        const char* vendor;
        bool hasCpuid;
        std::uint32_t eax, edx;
        bool emmsWorks;
        // expected
        std::int32_t type, pentium, pro, pentiumII, mmx, supportsCpuid;
        const char* signature;
    };
    const Case cases[] = {
        {"GenuineIntel", true, 0x543, kMmxBit, true, 1347, 1, 0, 0, 1, 1, "Intel Pentium"},
        {"GenuineIntel", true, 0x617, 0, true, 1559, 0, 1, 0, 0, 1, "Intel Pentium Pro"},
        {"GenuineIntel", true, 0x633, kMmxBit, true, 1587, 0, 0, 1, 1, 1, "Intel Pentium II"},
        {"GenuineIntel", true, 0x652, kMmxBit, true, 1618, 0, 0, 0, 1, 1, "Unknown CPU"},
        {"GenuineIntel", true, 0x1633, 0, true, 5683, 0, 0, 1, 0, 1, "Intel Pentium II"},
        {"AuthenticAMD", true, 0x402, 0, true, 1026, 0, 0, 0, 0, 1, "AMD 486/Am5x86"},
        {"AuthenticAMD", true, 0x412, 0, true, 1042, 0, 0, 0, 0, 1, "Unknown CPU"},
        // family 6, model 10 with extended model and family bits set above bit 13
        {"GenuineIntel", true, 0x0FF3C6A9, kMmxBit, true, 0x6A9, 0, 0, 0, 1, 1, "Unknown CPU"},
        // the MMX flag set but EMMS refused
        {"GenuineIntel", true, 0x543, kMmxBit, false, 1347, 1, 0, 0, 0, 1, "Intel Pentium"},
        // no CPUID at all
        {"GenuineIntel", false, 0x633, kMmxBit, true, 0, 0, 0, 0, 0, 0, "Unknown CPU"},
        // family 5 of the other maker takes its own names; unlisted models stay "Intel Pentium"
        {"AuthenticAMD", true, 0x562, kMmxBit, true, 1378, 1, 0, 0, 1, 1, "AMD K6"},
        {"AuthenticAMD", true, 0x517, 0, true, 1303, 1, 0, 0, 0, 1, "AMD K5 Model 1"},
        {"AuthenticAMD", true, 0x580, kMmxBit, true, 1408, 1, 0, 0, 1, 1, "Intel Pentium"},
        {"GenuineIntel", true, 0x562, kMmxBit, true, 1378, 1, 0, 0, 1, 1, "Intel Pentium"},
    };
    for (const Case& c : cases) {
        std::memcpy(fakeCpu.vendor, c.vendor, 13);
        fakeCpu.hasCpuid = c.hasCpuid;
        fakeCpu.eax = c.eax;
        fakeCpu.edx = c.edx;
        fakeCpu.emmsWorks = c.emmsWorks;
        bench::CpuIdentify();
        char where[64];
        std::snprintf(where, sizeof where, "%s type 0x%X%s", c.vendor, c.eax,
                      c.hasCpuid ? "" : " without CPUID");
        EXPECT_EQ(gProcessorType, c.type) << where;
        EXPECT_EQ(gIsPentiumProcessor, c.pentium) << where;
        EXPECT_EQ(gIsPentiumProProcessor, c.pro) << where;
        EXPECT_EQ(gIsPentiumIIProcessor, c.pentiumII) << where;
        EXPECT_EQ(gHasMMXTechnology, c.mmx) << where;
        EXPECT_EQ(gFloatingEmulation, 0) << where;
        EXPECT_EQ(gSupportsCPUID, c.supportsCpuid) << where;
        EXPECT_STREQ(gSignature, c.signature) << where;
    }
}

// This machine's own processor, through the real CPUID.
TEST(CpuIdentifyNative, ReadsThisProcessor) {
    CpuSetProbe(nullptr);
    bench::CpuIdentify();
#if defined(__x86_64__)
    // Every x86-64 processor has CPUID and MMX.
    EXPECT_EQ(gSupportsCPUID, 1);
    EXPECT_EQ(gHasMMXTechnology, 1);
    EXPECT_NE(gProcessorType, 0);
    EXPECT_EQ(gProcessorType & ~0x3FFF, 0);
#elif !defined(__i386__)
    EXPECT_EQ(gSupportsCPUID, 0);
    EXPECT_EQ(gHasMMXTechnology, 0);
    EXPECT_STREQ(gSignature, "Unknown CPU");
#endif
}

} // namespace
