// Lumora demo — the executable: the program entry on the desktop backend.
#include "demo_state.h"

int main() { return demo::DemoMain(platform::GetModuleHandle(nullptr)); }
