# Figures in docs/ that a script measures, kept between markers in the page:
#   <!-- figure name -->93.6 KB<!-- /figure -->
# (the markers do not show when the page is rendered). A measuring script calls
#   doc_figure <page> <name> <value>
# once per figure it measured: with DOC_FIGURES=write the page gets the value; otherwise (the
# default, as CI runs the scripts) a page whose figure differs is a failure, counted in
# doc_figure_failures and reported, so that a doc and its script cannot drift apart.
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
