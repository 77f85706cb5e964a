#!/usr/bin/env bash
# Makes the Wine prefix of a test run and keeps its server up, or stops the
# server and removes the prefix again. WINEPREFIX names the folder.
#
#   wine_prefix.sh start|stop
set -eu
: "${WINEPREFIX:?}"
case ${1:-} in
start)
    if [ -d "$WINEPREFIX" ]; then
        wineserver -k 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    fi
    mkdir -p "$WINEPREFIX"
    # A server that stays up spares every case the start of its own; it ends
    # a minute after its last program should the stop never come. Nothing
    # Wine starts may hold the test's output open, or the test never ends.
    wineserver -p60 </dev/null >/dev/null 2>&1
    if ! wine cmd.exe /c exit 0 </dev/null >"$WINEPREFIX/start.log" 2>&1; then
        cat "$WINEPREFIX/start.log"
        exit 1
    fi
    ;;
stop)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
*)
    echo "usage: wine_prefix.sh start|stop" >&2
    exit 1
    ;;
esac
