#!/usr/bin/env bash
# scripts/lib/doc_figures.sh on a scratch page: a table that agrees passes, one that differs or is
# missing fails the check and leaves the page as it was; in write mode only the lines between the
# table's markers change.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/doc_figures.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
page="$work/page.md"
fail() { echo "test_doc_tables: $*" >&2; exit 1; }
printf 'Before.\n<!-- table counts -->\n| a | 1 |\n| b | 2 |\n<!-- /table -->\nBetween.\n<!-- table other -->\n| c |\n<!-- /table -->\nAfter.\n' >"$page"
original="$(cat "$page")"
printf '| a | 1 |\n| b | 2 |\n' >"$work/same"
printf '| a | 1 |\n| b | 3 |\n| d | 4 |\n' >"$work/new"

doc_table "$page" counts "$work/same" >/dev/null
[ "$doc_figure_failures" -eq 0 ] || fail "an agreeing table failed"
doc_table "$page" counts "$work/new" >/dev/null || true
doc_table "$page" missing "$work/same" >/dev/null || true
[ "$doc_figure_failures" -eq 2 ] || fail "a differing and a missing table gave $doc_figure_failures failures, want 2"
[ "$(cat "$page")" = "$original" ] || fail "the check changed the page"

DOC_FIGURES="write" doc_table "$page" counts "$work/new" >/dev/null
want="$(printf 'Before.\n<!-- table counts -->\n| a | 1 |\n| b | 3 |\n| d | 4 |\n<!-- /table -->\nBetween.\n<!-- table other -->\n| c |\n<!-- /table -->\nAfter.')"
[ "$(cat "$page")" = "$want" ] || fail "write gave: $(cat "$page")"
doc_figure_failures=0
doc_table "$page" counts "$work/new" >/dev/null
[ "$doc_figure_failures" -eq 0 ] || fail "the rewritten table does not agree"
echo "doc_tables: ok"
