#!/usr/bin/env bash
# The library's footprint on the Cortex-M images, from their link maps and their runs, against the
# budgets of embedded/footprint-budget.txt (the Cortex-M4F's figures, label m4) and as docs/embedded.md's
# footprint table (scripts/lib/doc_figures.sh: a page that differs fails; DOC_FIGURES=write
# rewrites it). Per processor: the library's flash in the C program fx_c_blit.elf built on the
# whole library (every mode) and on a library of its one mode (build/cortexm-<cpu>-one,
# LUMORA_FX_MODES=KeyedCopy), the largest constant it links, the context and the deepest stack of
# fx_blit over every mode (fx_c_modes.elf's report).
#
# Usage: scripts/footprint.sh TABLE ROW...   a row is LABEL:FULL:ONE:HASHES:MODES, the build trees of
# the whole library and of the one-mode library, the hash image's output (its "info
# sizeof(FxContext)" line) and fx_c_modes's output on the whole library; TABLE is the page's
# table to write. scripts/test-cortexm.sh runs it for the Cortex-M images (label m4 carries the
# budgets), scripts/test-riscv.sh for RV32IMC.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/doc_figures.sh
table_name="$1"
shift
awk_sizes=embedded/cortex-m/map_sizes.awk
library_flash() { awk -f "$awk_sizes" "$1" | awk '$1 == "library" { print $6 }'; }
hex_field() { sed -n "s/.*$2 \([0-9a-f]*\).*/\1/p" "$1" | head -n1; }

failures=0
declare -A measured
budgeted=0 # the M4's figures are in measured
table="$(mktemp)"
trap 'rm -f "$table"' EXIT
{
  echo "| processor | library flash, every mode | one mode (keyed copy) | largest constant | context | stack of fx_blit |"
  echo "| --- | ---: | ---: | ---: | ---: | ---: |"
} >"$table"
for row in "$@"; do
  IFS=: read -r cpu full one hashes modes <<<"$row"
  every="$(library_flash "$full/fx_c_blit.map")"
  single="$(library_flash "$one/fx_c_blit.map")"
  read -r largest largest_name < <(awk -v largest=1 -f "$awk_sizes" "$full/fx_c_blit.map")
  context="$(sed -n 's/^info sizeof(FxContext) \([0-9]*\).*/\1/p' "$hashes")"
  stack=$((16#$(hex_field "$modes" stack)))
  not_built=$((16#$(hex_field "$modes" "not built")))
  if [ "$not_built" -ne 0 ]; then
    echo "FAIL: $cpu: the whole library left $not_built modes out"
    failures=$((failures + 1))
  fi
  echo "$cpu: library flash $every bytes with every mode, $single with one; largest constant $largest bytes ($largest_name); context $context bytes; stack $stack bytes"
  printf '| %s | %s | %s | %s B | %s B | %s B |\n' "$cpu" "$(doc_kb "$every")" "$(doc_kb "$single")" \
    "$largest" "$context" "$stack" >>"$table"
  if [ "$cpu" = m4 ]; then
    measured=([one-mode-flash]="$single" [every-mode-flash]="$every" [largest-constant]="$largest"
              [context]="$context" [stack]="$stack")
    budgeted=1
  fi
done
sed -i 's/^| m4 |/| Cortex-M4F |/; s/^| m4dsp |/| Cortex-M4F with the DSP path |/; s/^| m0plus |/| Cortex-M0+ |/; s/^| m55 |/| Cortex-M55 |/; s/^| rv32 |/| RV32IMC |/' "$table"

# The budgets (the M4's figures), where the M4 was measured.
[ "$budgeted" -eq 0 ] || while read -r name limit; do
  [ -n "$name" ] && [ "${name:0:1}" != "#" ] || continue
  value="${measured[$name]:-}"
  if [ -z "$value" ]; then
    echo "FAIL: footprint: no figure '$name' measured (embedded/footprint-budget.txt)"
    failures=$((failures + 1))
  elif [ "$value" -gt "$limit" ]; then
    echo "FAIL: footprint: $name is $value bytes, over its budget of $limit (embedded/footprint-budget.txt)"
    failures=$((failures + 1))
  else
    echo "footprint: $name $value bytes, budget $limit"
  fi
done <embedded/footprint-budget.txt

doc_table docs/embedded.md "$table_name" "$table"
failures=$((failures + doc_figure_failures))
[ "$failures" -eq 0 ] || { echo "footprint: $failures failure(s)"; exit 1; }
