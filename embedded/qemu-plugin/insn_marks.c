/* An instruction counter for QEMU (TCG plugin, API version 1): every executed instruction adds one
 * to a counter, and each time the instruction at the address `mark=0x...` runs, the counter's
 * value is recorded. The program under test calls a function at that address before and after
 * what it measures; the differences of the recorded values are the instructions in between (plus
 * the mark function's own, which a pair of back-to-back marks measures). At exit the plugin writes
 * "marks N" and one "mark I COUNT" line per mark through QEMU's log (`-d plugin -D file`).
 *
 * Built against qemu-plugin.h from Debian's qemu source (scripts/count-instructions.sh):
 *   gcc -shared -fPIC -O2 -I<dir of qemu-plugin.h> $(pkg-config --cflags glib-2.0) insn_marks.c */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <qemu-plugin.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

enum { kMaxMarks = 8192 };

static uint64_t executed;
static uint64_t markAddress;
static uint64_t marks[kMaxMarks];
static unsigned markCount;
static unsigned marksLost;

static void OnMark(unsigned int vcpu, void* data) {
    (void)vcpu;
    (void)data;
    if (markCount < kMaxMarks)
        marks[markCount++] = executed;
    else
        ++marksLost;
}

static void OnTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    for (size_t i = 0; i < n; ++i) {
        struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
        qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &executed, 1);
        if (qemu_plugin_insn_vaddr(insn) == markAddress)
            qemu_plugin_register_vcpu_insn_exec_cb(insn, OnMark, QEMU_PLUGIN_CB_NO_REGS, NULL);
    }
}

static void OnExit(qemu_plugin_id_t id, void* data) {
    (void)id;
    (void)data;
    char line[64];
    snprintf(line, sizeof line, "marks %u lost %u\n", markCount, marksLost);
    qemu_plugin_outs(line);
    for (unsigned i = 0; i < markCount; ++i) {
        snprintf(line, sizeof line, "mark %u %" PRIu64 "\n", i, marks[i]);
        qemu_plugin_outs(line);
    }
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc,
                                           char** argv) {
    (void)info;
    for (int i = 0; i < argc; ++i)
        if (strncmp(argv[i], "mark=", 5) == 0) markAddress = strtoull(argv[i] + 5, NULL, 0);
    if (markAddress == 0) {
        fprintf(stderr, "insn_marks: no mark=ADDRESS argument\n");
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslate);
    qemu_plugin_register_atexit_cb(id, OnExit, NULL);
    return 0;
}
