#!/usr/bin/env bash
# The installed game stands on its own: `cmake --install` into a temporary prefix, the prefix
# moved somewhere else, and the moved game run headless from a folder outside the source tree
# with UPSHOT_ASSETS unset. Its output for a seed is the build tree's; it names no path of the
# source or build tree; without its data it says where it looked; the desktop entry and the
# AppStream metadata validate (each validation skipped, saying so, when its tool is missing).
#   install_test.sh path/to/build app-id [sanitized]
set -euo pipefail
usage="usage: install_test.sh path/to/build app-id [sanitized]"
build=$(cd "${1:?$usage}" && pwd)
id=${2:?$usage}
sanitized=${3:-}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
unset UPSHOT_ASSETS

work=$(mktemp -d /tmp/upshot-install-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# Installed as a package would be, without debug information (which clang 14 writes lambda
# names into with absolute paths, whatever -ffile-prefix-map says).
cmake --install "$build" --strip --prefix "$work/stage" >"$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install failed"
}
mkdir -p "$work/moved"
mv "$work/stage" "$work/moved/prefix"
prefix=$work/moved/prefix
for file in bin/upshot share/upshot/assets/scenes/game.json share/upshot/assets/fonts/DejaVuSans.ttf \
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg"; do
    [ -f "$prefix/$file" ] || fail "the install lacks $file"
done
[ -x "$prefix/bin/upshot" ] || fail "bin/upshot is not executable"

mkdir -p "$work/elsewhere"
cd "$work/elsewhere"

check=$("$prefix/bin/upshot" --check-data) || fail "--check-data exited $?: $check"
[ "$check" = "designer data OK" ] || fail "--check-data printed '$check'"

# The same seed gives the build tree's result, so the installed data is the shipped data.
strip_cpu() { sed 's/"meanCpuMicrosPerFrame":[0-9.]*//'; }
installed=$("$prefix/bin/upshot" --headless --seed 1 --autoplay 5 --save-dir "$work/save1" |
    strip_cpu) || fail "the installed game's autoplay failed"
built=$("$build/upshot" --headless --seed 1 --autoplay 5 --save-dir "$work/save2" | strip_cpu)
case $installed in *'"turns":5'*) ;; *) fail "autoplay printed '$installed'" ;; esac
[ "$installed" = "$built" ] || fail "installed '$installed' but built '$built'"

# A link to the program finds the data beside the program itself, not beside the link.
mkdir -p "$work/links"
ln -s "$prefix/bin/upshot" "$work/links/upshot"
"$work/links/upshot" --check-data >/dev/null || fail "started through a link, the game lost its data"

# The program alone, without its data: one line naming the places tried, exit 1.
mkdir -p "$work/lonely/bin"
cp "$prefix/bin/upshot" "$work/lonely/bin/"
set +e
lonely=$("$work/lonely/bin/upshot" --check-data 2>&1)
code=$?
set -e
[ "$code" = 1 ] || fail "without data the game exited $code: $lonely"
case $lonely in
    "upshot: no game data found (looked in: UPSHOT_ASSETS (unset), $work/lonely/bin/assets, $work/lonely/share/upshot/assets)"*) ;;
    *) fail "without data the game said '$lonely'" ;;
esac
# ... and given its data by name it runs.
UPSHOT_ASSETS="$prefix/share/upshot/assets" "$work/lonely/bin/upshot" --check-data >/dev/null ||
    fail "UPSHOT_ASSETS did not lead the game to its data"
"$work/lonely/bin/upshot" --check-data --assets "$prefix/share/upshot/assets" >/dev/null ||
    fail "--assets did not lead the game to its data"

# No path of this machine's trees is in the program (__FILE__, debug information, data paths).
# The sanitizers' instrumentation names every source file by its full path whatever the prefix
# maps say; such a build is never installed, so only the others are checked.
trees=("$source_dir" "$build")
if [ "$sanitized" = sanitized ]; then
    echo "SKIP: the path check (a sanitizer build names its sources in its instrumentation)"
    trees=()
fi
for tree in "${trees[@]}"; do
    hits=$(strings -a "$prefix/bin/upshot" | grep -c -F "$tree" || true)
    [ "$hits" = 0 ] || fail "bin/upshot names $tree $hits times: $(strings -a "$prefix/bin/upshot" | grep -F "$tree" | head -3)"
done

if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "the desktop entry is invalid"
else
    echo "SKIP: desktop-file-validate is not installed (apt-get install desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" ||
        fail "the AppStream metadata is invalid"
else
    echo "SKIP: appstreamcli is not installed (apt-get install appstream)"
fi
echo "install test: OK"
