#!/usr/bin/env bash
# docs/demo.md names the options dialog's check boxes as the dialog shows them (the labels of
# the dialog template in platform/src/resources.cpp).
set -euo pipefail
root="$(dirname "$0")/../.."
labels="$(sed -n 's/.*AutoCheckBox.*"\(.*\)"}.*/\1/p' "$root/platform/src/resources.cpp")"
[ -n "$labels" ] || { echo "no check boxes found in resources.cpp" >&2; exit 1; }
page="$(tr '\n' ' ' < "$root/docs/demo.md" | tr -s ' ')"
while IFS= read -r label; do
  grep -qF "\"$label\"" <<< "$page" || { echo "docs/demo.md does not name the check box \"$label\"" >&2; exit 1; }
done <<< "$labels"
echo "demo doc labels: ok ($(wc -l <<< "$labels") check boxes)"
