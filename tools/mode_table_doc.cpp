// Lumora FX — the table of modes in docs/modes.md, from the mode table (fx::FxModeInfo).
//
//   lumora_mode_table_doc print            the table, as markdown
//   lumora_mode_table_doc check <doc>      exit 1 (with the first difference) unless <doc> holds it
//   lumora_mode_table_doc write <doc>      puts the table into <doc>
//
// The table sits between the lines kBegin and kEnd of the document.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "fx/view.h"

namespace {

// Both markers include their line feed, and Read keeps the file's bytes as they are, so a document
// with CRLF line ends does not match them.
constexpr const char* kBegin = "<!-- the mode table: lumora_mode_table_doc write docs/modes.md -->\n";
constexpr const char* kEnd = "<!-- end of the mode table -->\n";

// The C enumerator of a mode number.
std::string CName(std::int32_t mode) {
// FX_MODE_LIST expands to one `if` per mode, with the C name pasted in as text; a number outside
// the list gives an empty string.
#define MODE_TABLE_C_NAME(name, cname, number)                                                               \
    if (mode == (number)) return "FX_MODE_" #cname;
    FX_MODE_LIST(MODE_TABLE_C_NAME)
#undef MODE_TABLE_C_NAME
    return "";
}

// One table cell for a parameter: a meaning "a|b" with the range 0..31 becomes "a\|b (0..31)",
// since a bare bar would start a new markdown column.
std::string Cell(const char* meaning, std::int32_t lo, std::int32_t hi) {
    if (!meaning) return "not read";
    std::string s = meaning;
    // The step of 2 passes the backslash and the bar just written; a smaller one would find the
    // same bar again and never end.
    for (std::size_t at = 0; (at = s.find('|', at)) != std::string::npos; at += 2)
        s.replace(at, 1, "\\|");
    return s + " (" + std::to_string(lo) + ".." + std::to_string(hi) + ")";
}

std::string Table() {
    std::string t = "| mode | C++ / C | title | level | destLevel | keyed | format |\n"
                    "| --- | --- | --- | --- | --- | --- | --- |\n";
    for (const fx::FxModeEntry& e : fx::FxModes()) {
        fx::FxModeFacts f;
        // The name is joined to a std::string below, which must not be given a null pointer, so a
        // mode without one gets no row.
        if (fx::FxModeInfo(static_cast<fx::Mode>(e.mode), f) != fx::FxResult::Ok || !f.name) continue;
        t += "| " + std::to_string(e.mode) + " | `fx::Mode::" + f.name + "` / `" + CName(e.mode) + "` | ";
        t += (f.title ? f.title : "") + std::string(" | ");
        // The text fills the level column and three empty cells follow, which keeps the row at the
        // header's seven columns.
        if (!f.draws) {
            t += "draws nothing (a view call: FX_ERROR_MODE) | | | |\n";
            continue;
        }
        t += Cell(f.levelMeaning, f.levelMin, f.levelMax) + " | " +
             Cell(f.destLevelMeaning, f.destLevelMin, f.destLevelMax) + " | " + (f.keyed ? "yes" : "no") +
             " | " + (f.format == fx::FxFormat::Rgb555 ? "555 only" : "any") +
             (f.rotates ? ", rotates" : "") + " |\n";
    }
    return t;
}

bool Read(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

} // namespace

// Exit codes: 0 for success, 1 for a table that differs, missing markers or a failed write, 2 for
// wrong arguments or a document that cannot be opened.
int main(int argc, char** argv) {
    const std::string table = Table();
    const std::string arg = argc >= 2 ? argv[1] : "";
    if (argc == 2 && arg == "print") {
        std::fputs(table.c_str(), stdout);
        return 0;
    }
    if (argc != 3 || (arg != "check" && arg != "write")) {
        std::fprintf(stderr, "usage: %s print | check <doc> | write <doc>\n", argv[0]);
        return 2;
    }
    std::string doc;
    if (!Read(argv[2], doc)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    const std::size_t begin = doc.find(kBegin), end = doc.find(kEnd);
    // With the end marker first, `end - from` below would wrap round to a huge length.
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        std::fprintf(stderr, "%s: no mode table between the marker lines\n", argv[2]);
        return 1;
    }
    const std::size_t from = begin + std::string(kBegin).size();
    const std::string held = doc.substr(from, end - from);
    if (arg == "check") {
        if (held == table) return 0;
        std::istringstream a(held), b(table);
        std::string la, lb;
        // Rows count from 1 at the table's header. Comparing ha with hb as well catches an extra
        // empty line on one side, where both texts are empty.
        for (int line = 1;; ++line) {
            const bool ha = static_cast<bool>(std::getline(a, la)),
                       hb = static_cast<bool>(std::getline(b, lb));
            if (!ha && !hb) break;
            if (la != lb || ha != hb) {
                std::fprintf(stderr,
                             "%s disagrees with the mode table at its row %d:\n  doc:   %s\n  table: %s\n"
                             "(lumora_mode_table_doc write %s puts the table in)\n",
                             argv[2], line, ha ? la.c_str() : "(nothing)", hb ? lb.c_str() : "(nothing)",
                             argv[2]);
                break;
            }
        }
        return 1;
    }
    // Opening truncates the file; `doc` already holds the whole old text. Both markers are written
    // back around the table, so a later check or write finds them again.
    std::ofstream out(argv[2], std::ios::binary);
    out << doc.substr(0, from) << table << doc.substr(end);
    return out ? 0 : 1;
}
