// Semihosting: the debugger's (here QEMU's) console and exit, reached by the processor's trap
// (BKPT 0xAB on Cortex-M, slli / ebreak / srai on RISC-V).
// The minimal program and the start-up code use these calls directly, without the C library's
// stdio; the hash program prints through newlib's stdio over librdimon, which uses the same calls.
#pragma once

namespace semihost {

// Writes a zero-terminated string to the console.
void Write(const char* text);
// Writes `value` as eight hexadecimal digits.
void WriteHex(unsigned long value);
// The program's arguments as the debugger gives them (QEMU: the image's name, then -append's
// words), split at spaces into `argv` (at most `capacity` entries, the last a null pointer), the
// words kept in `buffer`; returns the count.
int Arguments(char* buffer, int size, char** argv, int capacity);
// Ends the program; `code` becomes QEMU's exit status (SYS_EXIT_EXTENDED).
[[noreturn]] void Exit(int code);

} // namespace semihost

// The same for the C programs.
extern "C" {
void semihost_write(const char* text);
void semihost_write_hex(unsigned long value);
}
