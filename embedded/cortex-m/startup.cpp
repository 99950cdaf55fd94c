// Start-up code of the Cortex-M images (M4F, M0+ and M55): the vector table, the reset handler and a
// fault handler that reports over semihosting.
//
// Reset: enable the FPU (on the M55 also the vector unit, MVE, which shares its enable) where the
// image uses one (before any floating-point or vector instruction), make the core trap on division
// by zero and, on the M0+ image, on unaligned accesses (an M0+ always faults on them; the M4 that
// runs the image under QEMU would not), copy .data from flash, zero .bss, run the constructors of
// .preinit_array / .init_array, then main; main's result goes to semihosting's exit and so becomes
// QEMU's exit status. Built with CORTEX_M_MAIN_ARGS (the test suite's image), it opens the C
// library's semihosting streams (librdimon) and calls main(argc, argv) with the arguments QEMU
// gives (the image's name, then -append's words; words NAME=value set the environment instead).
#include <cstdint>
#if defined(CORTEX_M_MAIN_ARGS)
#include <cstdlib>
#include <cstring>
#endif

#include "semihosting.h"

extern "C" {

// From the linker script (mps2.ld).
extern std::uint32_t _sidata[], _sdata[], _edata[], _sbss[], _ebss[];
extern char _estack[];
extern void (*__preinit_array_start[])();
extern void (*__preinit_array_end[])();
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();

// The program's main, by its symbol: C++ does not let a program call main by name.
#if defined(CORTEX_M_MAIN_ARGS)
int ProgramMain(int argc, char** argv) __asm__("main");
void initialise_monitor_handles(); // librdimon: semihosting's stdin, stdout and stderr
#else
int ProgramMain() __asm__("main");
#endif

[[noreturn]] void Reset_Handler();
void Fault_Handler();
[[noreturn]] void FaultReport(const std::uint32_t* frame);

// Called for a pure virtual function through a half-built or destroyed object. The C++ library's
// version prints through stdio and the verbose terminate handler; this one reports and stops.
[[noreturn]] void __cxa_pure_virtual() {
    semihost::Write("pure virtual call\n");
    semihost::Exit(4);
}

#if defined(CORTEX_M_MAIN_ARGS)
// The C++ runtime's handle of this module, which registers static objects' destructors (the start
// files that define it are not linked); and mkdir, which GoogleTest links for output files that the
// suite does not write (librdimon has none: there are no directories).
void* __dso_handle = &__dso_handle;
int mkdir(const char*, unsigned long) {
    return -1;
}
#endif

} // extern "C"

namespace {

volatile std::uint32_t& Register(std::uintptr_t address) {
    return *reinterpret_cast<volatile std::uint32_t*>(address);
}

constexpr std::uintptr_t kCpacr = 0xE000ED88; // coprocessor access control
constexpr std::uintptr_t kCcr = 0xE000ED14;   // configuration and control
constexpr std::uint32_t kCcrUnalignTrap = 1u << 3;
constexpr std::uint32_t kCcrDivZeroTrap = 1u << 4;

// Initial stack pointer, then the handlers of the 15 system exceptions (0: reserved).
struct VectorTable {
    void* stack;
    void (*handlers[15])();
};

} // namespace

extern "C" __attribute__((section(".isr_vector"), used)) const VectorTable kVectorTable = {
    _estack,
    {Reset_Handler, Fault_Handler, Fault_Handler, Fault_Handler, Fault_Handler, Fault_Handler, nullptr,
     nullptr, nullptr, nullptr, Fault_Handler, Fault_Handler, nullptr, Fault_Handler, Fault_Handler},
};

extern "C" void Reset_Handler() {
#if defined(__ARM_FP)
    Register(kCpacr) |= 0xFu << 20; // CP10 and CP11: full access
    asm volatile("dsb\n\tisb" ::: "memory");
#endif
#if defined(__ARM_ARCH_7EM__) || defined(__ARM_ARCH_7M__) || defined(__ARM_ARCH_8M_MAIN__)
    Register(kCcr) |= kCcrDivZeroTrap;
#endif
#if defined(__ARM_ARCH_6M__)
    // Read-as-one on a real M0+; on the M4 that runs the image, it makes unaligned accesses fault.
    Register(kCcr) |= kCcrUnalignTrap;
#endif
    for (std::uint32_t *from = _sidata, *to = _sdata; to < _edata;)
        *to++ = *from++;
    for (std::uint32_t* p = _sbss; p < _ebss;)
        *p++ = 0;
    for (auto* f = __preinit_array_start; f < __preinit_array_end; ++f)
        (*f)();
    for (auto* f = __init_array_start; f < __init_array_end; ++f)
        (*f)();
#if defined(CORTEX_M_MAIN_ARGS)
    initialise_monitor_handles();
    constexpr int kLine = 1024, kWords = 64;
    static char line[kLine];
    static char* argv[kWords];
    int argc = semihost::Arguments(line, kLine, argv, kWords);
    // Words NAME=value after the image's name are the program's environment (QEMU passes none):
    // they are set and taken out of the arguments.
    int kept = argc > 0 ? 1 : 0;
    for (int i = kept; i < argc; ++i) {
        char* equals = argv[i][0] != '-' ? std::strchr(argv[i], '=') : nullptr;
        if (equals) {
            *equals = '\0';
            setenv(argv[i], equals + 1, 1);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argv[kept] = nullptr;
    semihost::Exit(ProgramMain(kept, argv));
#else
    semihost::Exit(ProgramMain());
#endif
}

// Every fault and unexpected exception: the handler hands the exception frame on the main stack
// (before anything is pushed on it) to FaultReport, which says which exception (IPSR) and where
// (the stacked PC), then exits with 3.
extern "C" __attribute__((naked)) void Fault_Handler() {
    asm volatile("mrs r0, msp\n\t"
                 "ldr r1, =FaultReport\n\t"
                 "bx r1");
}

extern "C" __attribute__((used)) void FaultReport(const std::uint32_t* frame) {
    std::uint32_t ipsr;
    asm volatile("mrs %0, ipsr" : "=r"(ipsr));
    semihost::Write("fault: exception ");
    semihost::WriteHex(ipsr & 0x1FFu);
    semihost::Write(" at pc ");
    semihost::WriteHex(frame[6]);
    semihost::Write("\n");
    semihost::Exit(3);
}
