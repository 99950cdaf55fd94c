# Filters ctest's output: tests registered once per pixel-loop path ("<path>.<Suite>.<Case>") that
# skip because the processor lacks that path are not listed one by one (neither their progress
# lines nor the "did not run" list); one line per such path says how many were skipped. Every
# other line, the "tests passed" summary and any other skipped test among them, passes unchanged.
#   ctest ... | awk -f scripts/lib/ctest_quiet.awk
function path_of(name) {
    return match(name, /^[a-z][a-z0-9_]*\.[^ ]*\./) ? substr(name, 1, index(name, ".") - 1) : ""
}
function flush_paths(   i) {
    for (i = 1; i <= npaths; i++) printf "%s: not on this processor, %d tests skipped\n", order[i], skipped[order[i]]
    npaths = 0
}
# Progress line: "  12/345 Test  #67: avx512.Suite.Case ....***Skipped   0.01 sec"
/\*\*\*Skipped/ && match($0, /Test +#[0-9]+: [^ ]+/) {
    name = substr($0, RSTART, RLENGTH); sub(/^Test +#[0-9]+: /, "", name)
    if (path_of(name) != "") next
}
/^The following tests did not run:/ { in_list = 1; held = $0; next }
in_list && /^\t/ {
    line = $0; sub(/^\t *[0-9]+ - /, "", line)
    p = path_of(line)
    if (p != "" && line ~ /\(Skipped\)$/) {
        if (!(p in skipped)) order[++npaths] = p
        skipped[p]++
        next
    }
    if (held != "") { print held; held = "" }
    print; next
}
in_list { in_list = 0; held = ""; flush_paths() }
{ print }
END { if (in_list) flush_paths() }
