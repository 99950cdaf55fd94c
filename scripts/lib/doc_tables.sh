# shellcheck shell=bash
# Tables in docs/ that a script measures, kept between two marker lines of the page (the markers do
# not show when the page is rendered):
#   <!-- table name -->
#   | ... |
#   <!-- /table -->
# A measuring script writes its table to a file and calls
#   doc_table <page> <name> <file>
# with DOC_FIGURES=write the lines between the markers become the file's; otherwise (the default,
# as CI runs the scripts) a page whose lines differ is a failure, counted in doc_table_failures and
# reported, so that a page and its script cannot drift apart.
#   source scripts/lib/doc_tables.sh
doc_table_failures=0
doc_table() { # page, name, file
  local page="$1" name="$2" file="$3" open close current
  open="<!-- table $name -->"
  close="<!-- /table -->"
  if ! grep -qxF "$open" "$page"; then
    echo "FAIL: $page has no table '$name' (a line '$open', its lines, a line '$close')"
    doc_table_failures=$((doc_table_failures + 1))
    return
  fi
  current="$(awk -v o="$open" -v c="$close" '$0 == o { inside = 1; next } inside && $0 == c { exit } inside' "$page")"
  [ "$current" != "$(cat "$file")" ] || return 0
  if [ "${DOC_FIGURES:-check}" = write ]; then
    local rewritten
    rewritten="$(mktemp)"
    awk -v o="$open" -v c="$close" -v file="$file" '
      skipping && $0 == c { skipping = 0 }
      skipping { next }
      { print }
      $0 == o { while ((getline line < file) > 0) print line; skipping = 1 }' "$page" >"$rewritten"
    cat "$rewritten" >"$page"
    rm -f "$rewritten"
    echo "$page: table $name rewritten"
  else
    echo "FAIL: $page's table '$name' differs from what was measured (DOC_FIGURES=write $0 rewrites it):"
    diff <(printf '%s\n' "$current") "$file" | head -8
    doc_table_failures=$((doc_table_failures + 1))
  fi
}
