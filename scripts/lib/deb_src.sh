# Sourced by the scripts: ensure_deb_src PACKAGE NAME makes `apt-get source PACKAGE` possible (an
# index of source packages for the machine's release); NAME starts its one line of news. Returns
# non-zero when no such index can be had. Uses $sudo (empty when root).
deb_src_file=/etc/apt/sources.list.d/lumora-deb-src.sources

# The first archive URI the machine's own deb entries give for its release (deb822 .sources files,
# then one-line .list files), so the source comes from the same mirror as its packages.
archive_uri() {
  local codename="$1" uri=""
  local -a sources=() lists=()
  shopt -s nullglob
  sources=(/etc/apt/sources.list.d/*.sources)
  lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  shopt -u nullglob
  if [ ${#sources[@]} -gt 0 ]; then
    uri="$(awk -v cn="$codename" 'BEGIN { RS = ""; FS = "\n" }
      { types = ""; uris = ""; suites = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          line = $i; if (line ~ /^[ \t]*#/) continue
          key = tolower(line); sub(/:.*/, "", key); sub(/^[^:]*:[ \t]*/, "", line)
          if (key == "types") types = line; else if (key == "uris") uris = line
          else if (key == "suites") suites = line; else if (key == "enabled") enabled = tolower(line)
        }
        if (enabled != "no" && (" " types " ") ~ / deb / && (" " suites " ") ~ (" " cn " ")) {
          split(uris, u, /[ \t]+/); print u[1]; exit
        } }' "${sources[@]}")"
  fi
  if [ -z "$uri" ] && [ ${#lists[@]} -gt 0 ]; then
    uri="$(awk -v cn="$codename" '$1 == "deb" { i = 2
        if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
        if ($(i + 1) == cn) { print $i; exit } }' "${lists[@]}" 2>/dev/null || true)"
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

# Without any deb-src entry one is written to a file of its own and only that file's index is
# fetched (List-Cleanup=0 keeps the other indexes); when that gives no PACKAGE the file is taken
# away again, so later `apt-get update` runs do not trip over an unreachable entry.
ensure_deb_src() {
  local package="$1" name="$2"
  apt-cache showsrc "$package" 2>/dev/null | grep -q '^Package:' && return 0
  if grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    $sudo apt-get update -qq > /dev/null 2>&1 || return 1
  else
    local codename
    codename="$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release | tr -d '"')"
    [ -n "$codename" ] || return 1
    printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$(archive_uri "$codename")" "$codename" "$codename" | $sudo tee "$deb_src_file" > /dev/null 2>&1 || return 1
    if $sudo apt-get update -qq -o Dir::Etc::sourcelist="$deb_src_file" -o Dir::Etc::sourceparts=- \
         -o APT::Get::List-Cleanup=0 > /dev/null 2>&1 &&
       apt-cache showsrc "$package" 2>/dev/null | grep -q '^Package:'; then
      echo "$name: added the deb-src entry $deb_src_file ($codename)"
      return 0
    fi
    $sudo rm -f "$deb_src_file"
    return 1
  fi
  apt-cache showsrc "$package" 2>/dev/null | grep -q '^Package:'
}
