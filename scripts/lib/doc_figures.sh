# Figures and tables in docs/ that a script measures, kept between markers in the page (the
# markers do not show when the page is rendered): a figure inside a line,
#   <!-- figure name -->93.6 KB<!-- /figure -->
# and a table as the lines between two marker lines,
#   <!-- table name -->
#   | ... |
#   <!-- /table -->
# A measuring script calls doc_figure <page> <name> <value> once per figure and
# doc_table <page> <name> <file> once per table (the file holding its lines): with
# DOC_FIGURES=write the page gets what was measured; otherwise (the default, as CI runs the
# scripts) a page that differs is a failure, counted in doc_figure_failures and reported, so that a
# doc and its script cannot drift apart.
#   source scripts/lib/doc_figures.sh
doc_figure_failures=0
doc_figure() { # page, name, value
  local page="$1" name="$2" value="$3" open close current
  open="<!-- figure $name -->"
  close="<!-- \/figure -->"
  current="$(sed -n "s/.*$open\(.*\)$close.*/\1/p" "$page" | head -n1)"
  if ! grep -qF "$open" "$page"; then
    echo "FAIL: $page has no figure '$name' (want $value)"
    doc_figure_failures=$((doc_figure_failures + 1))
  elif [ "${DOC_FIGURES:-check}" = write ]; then
    [ "$current" = "$value" ] || sed -i "s/$open[^<]*$close/$open$value$close/" "$page"
    echo "$page: $name = $value"
  elif [ "$current" != "$value" ]; then
    echo "FAIL: $page says $name is '$current', measured '$value' (DOC_FIGURES=write $0 rewrites it)"
    doc_figure_failures=$((doc_figure_failures + 1))
  fi
}
# Bytes as the pages give them: KB (1,000 bytes) with one decimal.
doc_kb() { awk -v b="$1" 'BEGIN { printf "%.1f KB", b / 1000 }'; }
doc_table() { # page, name, file
  local page="$1" name="$2" file="$3" open close current
  open="<!-- table $name -->"
  close="<!-- /table -->"
  if ! grep -qxF "$open" "$page"; then
    echo "FAIL: $page has no table '$name' (a line '$open', its lines, a line '$close')"
    doc_figure_failures=$((doc_figure_failures + 1))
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
    doc_figure_failures=$((doc_figure_failures + 1))
  fi
}
