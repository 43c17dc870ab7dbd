#!/usr/bin/env bash
# The Windows window under Wine on a virtual display of its own: it opens with an
# image named on the command line, window_probe checks its controls and drives a
# conversion through it, and a screenshot lands in the output folder.
#   window_smoke.sh ORDERFLIP_EXE WINDOW_PROBE_EXE OUTPUT_DIR
# Exit status 77 (skipped) when Xvfb, Wine, xdotool or ImageMagick is missing.
set -uo pipefail
program=$1 probe=$2 out=$3
skipped=77

for tool in Xvfb wine xdotool import timeout; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit $skipped
    fi
done

work=$(mktemp -d "$out/window-smoke.XXXXXX")
xvfb=
app=
finish() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    WINEPREFIX=$prefix timeout 20 wineserver -k </dev/null >/dev/null 2>&1
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# A display of our own: Xvfb picks a free number and tells it on fd 3; no TCP.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" </dev/null >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.2; done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"
    exit 1
fi
export DISPLAY=:$(head -n1 "$work/display")

# A Wine prefix of its own in the build folder, so that tests running meanwhile in
# the other prefix are never stopped with this one. Without a window manager Wine
# draws the windows' captions itself when told the windows are not decorated.
export WINEPREFIX=$out/wineprefix-window
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
prefix=$WINEPREFIX
if [ ! -f "$WINEPREFIX/.decorated-off" ]; then
    timeout 120 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >/dev/null 2>&1 &&
        touch "$WINEPREFIX/.decorated-off"
fi

# Wine without its 32-bit part (the wine32 package) cannot start 32-bit programs.
# The probe without arguments prints its usage and ends with status 2.
timeout 120 wine "$probe" </dev/null >/dev/null 2>&1
started=$?
if [ $started -ne 2 ]; then
    echo "skipped: wine cannot run $(basename "$probe") here (status $started; 32-bit programs need wine32)"
    exit $skipped
fi

# A Doctor V64 image of 64 KiB.
image=$work/game.v64
{ printf '\x37\x80\x40\x12'; head -c 65532 /dev/urandom; } >"$image"
winimage="Z:${image//\//\\}"

timeout 120 wine "$program" "$winimage" </dev/null >"$work/orderflip.log" 2>&1 &
app=$!
caption="Orderflip - game.v64"
window=
for _ in $(seq 150); do
    window=$(xdotool search --name "^$caption\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "no window captioned \"$caption\" within 30 s"
    exit 1
fi
echo "window \"$caption\" is X window $window"

probeRun() {
    timeout 60 wine "$probe" "$1" "$winimage" </dev/null
}
status=0
probeRun controls || status=1
sleep 0.5  # a repaint after the probe's messages
import -window "$window" "$out/orderflip-windows.png" || status=1
echo "screenshot: $out/orderflip-windows.png"
probeRun about || status=1
probeRun convert || status=1
probeRun quit || status=1

# "Esci" ends the program with status 0.
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$app" 2>/dev/null; then
    echo "orderflip did not end after \"Esci\""
    status=1
else
    wait "$app"
    code=$?
    app=
    [ "$code" -eq 0 ] || { echo "orderflip ended with status $code"; status=1; }
fi
[ $status -eq 0 ] && echo "window smoke test passed"
exit $status
