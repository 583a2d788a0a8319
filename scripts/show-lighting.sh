#!/usr/bin/env bash
# Shows the lighting application on its example scene:
#
#     scripts/show-lighting.sh <tree> [folder]
#
# runs <tree>'s kw_vireo on examples/lighting/scene.rib of that tree, with the
# stand-in renderer tests/standins/render.py as the `render` first on PATH
# (four connections, its ramp pattern), whose record goes to <folder>/record
# (default: build/example_run). With a display the window stays until the user
# closes it. Without one ($DISPLAY empty) it runs on a virtual X display, waits
# until the view has refined (the stand-in's record quiet for 2 s, at most
# 60 s), saves a screenshot to <folder>/kw_vireo.png and quits the program
# with Alt+Q. When kw_vireo ends first, it says so and ends with its status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if (($# < 1 || $# > 2)); then
  echo "usage: scripts/show-lighting.sh <build tree> [output folder]" >&2
  exit 1
fi
tree=$(cd "$1" && pwd)
output=${2:-$root/build/example_run}
examples=$tree/examples/lighting
program=$tree/apps/lighting/kw_vireo
if [[ ! -f $examples/scene.rib ]]; then
  echo "show-lighting: the example scenes are not made in $tree (build its target lighting_examples)." >&2
  exit 1
fi
if [[ ! -x $program ]]; then
  echo "show-lighting: the lighting application is not built in $tree ($program is missing)." >&2
  exit 1
fi

# The virtual display of scripts/test.sh, for this script run again on it.
if [[ -z ${DISPLAY:-} ]]; then
  echo "No display: running on a virtual X display (Xvfb)."
  export VIREO_SHOW_HEADLESS=1
  exec xvfb-run -a -s "-screen 0 2048x1536x24 +extension GLX -noreset" bash "$0" "$tree" "$output"
fi

mkdir -p "$output"
output=$(cd "$output" && pwd)
rm -rf "$output/record"
mkdir "$output/record"
# The stand-in as `render`, from a private folder.
bin=$(mktemp -d "${TMPDIR:-/tmp}/show-lighting.XXXXXX")
trap 'rm -rf "$bin"' EXIT
printf '#!/bin/sh\nexec /usr/bin/python3 "%s" "$@"\n' "$root/tests/standins/render.py" > "$bin/render"
chmod 755 "$bin/render"
export PATH="$bin:$PATH"
export STANDIN_HOSTS=4 STANDIN_PATTERN=ramp STANDIN_RECORD="$output/record"
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1

cd "$examples"
if [[ -z ${VIREO_SHOW_HEADLESS:-} ]]; then
  echo "Showing $examples/scene.rib; the tiles come from the stand-in renderer (close the window to end)."
  status=0
  "$program" scene.rib || status=$?
  exit "$status"
fi
unset VIREO_SHOW_HEADLESS

"$program" scene.rib &
pid=$!
# The status of kw_vireo when it has ended, else nothing.
ended() {
  if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    echo "show-lighting: kw_vireo ended first, with status $status." >&2
    exit "$status"
  fi
}
window=
for ((i = 0; i < 600; ++i)); do
  ended
  window=$(xdotool search --name '^Vireo: scene\.rib$' 2>/dev/null | head -n 1) || true
  [[ -n $window ]] && break
  sleep 0.1
done
if [[ -z $window ]]; then
  kill "$pid"
  wait "$pid" || true
  echo "show-lighting: no window \"Vireo: scene.rib\" appeared within 60 s." >&2
  exit 1
fi
# Refined once the stand-in's record has been quiet for 2 s (60 s at most).
record=$output/record/record.jsonl
last=-1
quiet=0
for ((i = 0; i < 600 && quiet < 20; ++i)); do
  ended
  sleep 0.1
  size=$(stat -c %s "$record" 2>/dev/null || echo 0)
  if [[ $size == "$last" && $size != 0 ]]; then quiet=$((quiet + 1)); else quiet=0; fi
  last=$size
done
ended
import -window root "$output/kw_vireo.png"
echo "Screenshot of kw_vireo on scene.rib: $output/kw_vireo.png"
xdotool windowfocus --sync "$window" key --clearmodifiers alt+q
for ((i = 0; i < 200; ++i)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  wait "$pid" || true
  echo "show-lighting: kw_vireo did not quit on Alt+Q within 20 s." >&2
  exit 1
fi
status=0
wait "$pid" || status=$?
if ((status != 0)); then
  echo "show-lighting: kw_vireo ended with status $status." >&2
fi
exit "$status"
