# Sourced by the scripts: a fresh Wine prefix, an Xvfb display and a
# wineserver kept alive until the caller exits.
#   WINE_ENV_DIR  where the prefix lives (default: build/wine)
#   WINE_ARCH     win32 (default) for a 32-bit prefix; win64 for a 64-bit one,
#                 which runs 64-bit programs and, as 64-bit Windows does,
#                 32-bit ones beside them
#   XVFB_SCREENS  Xvfb's screen arguments (default: one 1920x1080 screen)
#   XORG_CONFIG   an Xorg configuration to run instead of Xvfb, for monitor
#                 layouts that Xvfb cannot make (it puts every screen at the
#                 origin); tests/watch/dual-monitor.xorg.conf is one

WINE_ENV_DIR=${WINE_ENV_DIR:-"$PWD/build/wine"}
export WINEPREFIX="$WINE_ENV_DIR/prefix"
export WINEARCH=${WINE_ARCH:-win32}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" >/dev/null 2>&1 || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
}

wine_env_start() {
  rm -rf "$WINE_ENV_DIR"
  mkdir -p "$WINE_ENV_DIR"

  # Xvfb picks a free display number and tells it through the pipe.
  local display_file="$WINE_ENV_DIR/display"
  if [ -n "${XORG_CONFIG:-}" ]; then
    Xorg -displayfd 3 -config "$XORG_CONFIG" -noreset -nolisten tcp -logfile "$WINE_ENV_DIR/xorg.log" \
      3>"$display_file" >"$WINE_ENV_DIR/xvfb.log" 2>&1 &
  else
    # shellcheck disable=SC2086
    Xvfb -displayfd 3 -nolisten tcp ${XVFB_SCREENS:--screen 0 1920x1080x24} \
      3>"$display_file" >"$WINE_ENV_DIR/xvfb.log" 2>&1 &
  fi
  XVFB_PID=$!
  trap wine_env_stop EXIT
  local waited=0
  while [ ! -s "$display_file" ]; do
    sleep 0.1
    waited=$((waited + 1))
    if [ "$waited" -gt 100 ]; then
      echo "wine-env: Xvfb did not start" >&2
      cat "$WINE_ENV_DIR/xvfb.log" >&2
      return 1
    fi
  done
  export DISPLAY=":$(head -n 1 "$display_file")"

  wineboot -i >/dev/null 2>&1
  # A crash must fail the program, never wait in a debugger dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  wineserver -p
  # Start Wine's background services now, detached from any caller's pipes:
  # started later by a test they would inherit its output and keep CTest
  # waiting for the pipe to close.
  wine cmd /c exit </dev/null >/dev/null 2>&1
}
