#!/usr/bin/env bash
# Unpacks the upstream sources of Debian packages, at the versions of the
# -dev packages installed here, for the builds that compile them themselves
# (the Windows program and the page): fetched with apt-get through a source
# list of its own (the machine's apt set-up is left as it is), each into
# DEST/SOURCE-VERSION (the version without its epoch). A source already
# unpacked there is left as it is. Prints each folder, one a line.
#
#   bash tools/debian_sources.sh DEST SOURCE:DEVPACKAGE:MARKER...
#
# e.g. libspng:libspng-dev:spng/spng.c, MARKER being a file of the unpacked
# source that shows it is whole.
set -euo pipefail
dest="$1"
shift
mkdir -p "$dest"
wanted=() folders=()
for item in "$@"; do
  IFS=: read -r source dev marker <<<"$item"
  version="$(dpkg-query -W -f='${Version}' "$dev")"
  folder="$dest/$source-${version#*:}"
  folders+=("$folder")
  [ -f "$folder/$marker" ] || wanted+=("$source=$version|$folder")
done
if [ ${#wanted[@]} -gt 0 ]; then
  apt="$dest/apt"
  rm -rf "$apt" && mkdir -p "$apt/lists/partial" "$apt/get"
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$apt/sources.list"
  aptOptions=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$apt/lists" -o APT::Sandbox::User=root -qq)
  apt-get "${aptOptions[@]}" update
  names=()
  for item in "${wanted[@]}"; do names+=("${item%%|*}"); done
  (cd "$apt/get" && apt-get "${aptOptions[@]}" source --download-only "${names[@]}" >/dev/null)
  for item in "${wanted[@]}"; do
    source="${item%%=*}"
    folder="${item#*|}"
    rm -rf "$folder" && mkdir -p "$folder"
    tar -xf "$apt/get/${source}_"*.orig.tar.* -C "$folder" --strip-components=1
  done
  rm -rf "$apt"
fi
printf '%s\n' "${folders[@]}"
