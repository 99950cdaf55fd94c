# Bytes of flash and RAM an image takes, by who brings them, from a GNU ld map file (-Wl,-Map):
# the library (liblumorafx.a), the start-up code (the images' own, or the C library's crt0), the
# program, and the C and C++ run-time libraries. Flash: code (.text, the vector table) and
# read-only data (.rodata, unwind and constructor tables), plus .data's initial values; RAM: .data
# and .bss (with RISC-V's small-data .srodata, .sdata, .sbss and thread-local .tdata, .tbss). Only
# input sections that the link kept are in the map's memory map (the garbage-collected ones are
# listed before it).
#   awk -f map_sizes.awk image.map
# With -v largest=1 it prints instead the library's largest read-only input section (a constant
# table, each in a section of its own): its size in bytes and its name.
function hex(s,    v, i, c) {
    v = 0
    s = tolower(substr(s, 3))
    for (i = 1; i <= length(s); ++i) {
        c = index("0123456789abcdef", substr(s, i, 1))
        if (c == 0) break
        v = v * 16 + c - 1
    }
    return v
}
function owner(file) {
    if (file ~ /liblumorafx\.a\(/) return "library"
    if (file ~ /cortexm_startup/ || file ~ /\/crt0[^\/]*\.o$/) return "start-up"
    if (file ~ /\.a\(/ || file ~ /\/lib\/gcc\//) return "runtime"
    return "program"
}
function kind(section) {
    if (section ~ /^\.(text|isr_vector|glue_7|vfp11_veneer|v4_bx)/) return "code"
    if (section ~ /^\.(s?rodata|ARM\.extab|ARM\.exidx|init_array|preinit_array|fini_array|init$|fini$)/) return "rodata"
    if (section ~ /^\.[st]?data/) return "data"
    if (section ~ /^(\.[st]?bss|COMMON)/) return "bss"
    return ""
}
function take(section, size, file,    k, o) {
    k = kind(section)
    if (k == "") return
    o = owner(file)
    bytes[o, k] += hex(size)
    if (o == "library" && k == "rodata" && hex(size) > largestSize) {
        largestSize = hex(size)
        largestName = section
    }
}
/^Linker script and memory map/ { on = 1; next }
!on { next }
/^ [.A-Z][^ ]*$/ { pending = $1; next }
/^ [.A-Z][^ ]* +0x[0-9a-f]+ +0x[0-9a-f]+ / { take($1, $3, $4); pending = ""; next }
pending != "" && /^ +0x[0-9a-f]+ +0x[0-9a-f]+ / { take(pending, $2, $3); pending = ""; next }
{ pending = "" }
END {
    if (largest) {
        printf "%d %s\n", largestSize, largestName
        exit
    }
    n = split("library start-up program runtime", owners, " ")
    printf "%-9s %8s %8s %8s %8s %8s %8s\n", "", "code", "rodata", "data", "bss", "flash", "RAM"
    for (i = 1; i <= n; ++i) {
        o = owners[i]
        flash = bytes[o, "code"] + bytes[o, "rodata"] + bytes[o, "data"]
        ram = bytes[o, "data"] + bytes[o, "bss"]
        printf "%-9s %8d %8d %8d %8d %8d %8d\n", o, bytes[o, "code"], bytes[o, "rodata"], bytes[o, "data"],
               bytes[o, "bss"], flash, ram
        total["code"] += bytes[o, "code"]; total["rodata"] += bytes[o, "rodata"]
        total["data"] += bytes[o, "data"]; total["bss"] += bytes[o, "bss"]
    }
    printf "%-9s %8d %8d %8d %8d %8d %8d\n", "total", total["code"], total["rodata"], total["data"], total["bss"],
           total["code"] + total["rodata"] + total["data"], total["data"] + total["bss"]
}
