// Semihosting calls (see semihosting.h): the operation number and the argument block go to the
// debugger (here QEMU) by the processor's trap. Cortex-M: r0, r1 and BKPT 0xAB. RISC-V: a0, a1 and
// the sequence slli / ebreak / srai, uncompressed and within one page, which tells a semihosting
// call from an ordinary breakpoint.
#include "semihosting.h"

namespace semihost {

namespace {

constexpr long kSysWrite0 = 0x04;
constexpr long kSysGetCmdline = 0x15;
constexpr long kSysExitExtended = 0x20;
constexpr unsigned long kApplicationExit = 0x20026; // ADP_Stopped_ApplicationExit

long Call(long operation, const void* argument) {
#if defined(__riscv)
    register long result asm("a0") = operation;
    register const void* block asm("a1") = argument;
    asm volatile(".option push\n\t"
                 ".option norvc\n\t"
                 ".balign 16\n\t"
                 "slli zero, zero, 0x1f\n\t"
                 "ebreak\n\t"
                 "srai zero, zero, 7\n\t"
                 ".option pop"
                 : "+r"(result)
                 : "r"(block)
                 : "memory");
#else
    register long result asm("r0") = operation;
    register const void* block asm("r1") = argument;
    asm volatile("bkpt 0xAB" : "+r"(result) : "r"(block) : "memory");
#endif
    return result;
}

} // namespace

void Write(const char* text) {
    Call(kSysWrite0, text);
}

void WriteHex(unsigned long value) {
    char digits[9];
    for (int i = 7; i >= 0; --i) {
        digits[i] = "0123456789abcdef"[value & 0xFu];
        value >>= 4;
    }
    digits[8] = '\0';
    Write(digits);
}

int Arguments(char* buffer, int size, char** argv, int capacity) {
    struct {
        char* buffer;
        long size;
    } block = {buffer, size};
    int count = 0;
    if (size > 0 && Call(kSysGetCmdline, &block) == 0) {
        buffer[block.size < size ? block.size : size - 1] = '\0';
        for (char* p = buffer; *p && count < capacity - 1;) {
            while (*p == ' ')
                *p++ = '\0';
            if (!*p) break;
            argv[count++] = p;
            while (*p && *p != ' ')
                ++p;
        }
    }
    if (capacity > 0) argv[count] = nullptr;
    return count;
}

void Exit(int code) {
    // The extended call takes the reason and the status; the plain one would give 0 or 1 only.
    const unsigned long block[2] = {kApplicationExit, static_cast<unsigned long>(code)};
    Call(kSysExitExtended, block);
    for (;;) {
    }
}

} // namespace semihost

// The same calls for the C programs.
extern "C" void semihost_write(const char* text) {
    semihost::Write(text);
}
extern "C" void semihost_write_hex(unsigned long value) {
    semihost::WriteHex(value);
}
