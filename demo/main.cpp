// Lumora demo — the executable: the program entry on the desktop backend.
#include <csignal>

#include "demo_state.h"

int main() {
#ifdef SIGXFSZ
    // A write past the file size limit (ulimit -f) then fails with EFBIG: report.txt's temporary
    // file is removed and the debugger line says why, instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return demo::DemoMain(platform::GetModuleHandle(nullptr));
}
