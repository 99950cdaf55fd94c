// Semihosting calls (see semihosting.h): operation number in r0, argument block in r1, BKPT 0xAB.
#include "semihosting.h"

namespace semihost {

namespace {

constexpr int kSysWrite0 = 0x04;
constexpr int kSysExitExtended = 0x20;
constexpr unsigned long kApplicationExit = 0x20026; // ADP_Stopped_ApplicationExit

int Call(int operation, const void* argument) {
    register int r0 asm("r0") = operation;
    register const void* r1 asm("r1") = argument;
    asm volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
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
