#!/usr/bin/env bash
# scripts/lib/doc_figures.sh on a scratch page: a figure that agrees passes, one that differs or is
# missing fails the check and is rewritten (only between its markers) in write mode.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/doc_figures.sh"
page="$(mktemp)"
trap 'rm -f "$page"' EXIT
printf 'The library takes <!-- figure lib -->93.6 KB<!-- /figure --> of flash, <!-- figure ram -->16.1 KB<!-- /figure --> of RAM.\n' > "$page"
fail() { echo "test_doc_figures: $*" >&2; exit 1; }
doc_figure "$page" ram "16.1 KB" > /dev/null
[ "$doc_figure_failures" -eq 0 ] || fail "an agreeing figure failed"
doc_figure "$page" lib "$(doc_kb 97750)" > /dev/null
doc_figure "$page" missing "1 KB" > /dev/null
[ "$doc_figure_failures" -eq 2 ] || fail "a differing and a missing figure gave $doc_figure_failures failures, want 2"
grep -qF '93.6 KB' "$page" || fail "the check changed the page"
DOC_FIGURES=write doc_figure "$page" lib "$(doc_kb 97750)" > /dev/null
want='The library takes <!-- figure lib -->97.8 KB<!-- /figure --> of flash, <!-- figure ram -->16.1 KB<!-- /figure --> of RAM.'
[ "$(cat "$page")" = "$want" ] || fail "write gave: $(cat "$page")"
echo "doc_figures: ok"
