# Sourced by the scripts: a Wine prefix of the project's own, an X display and
# a persistent wineserver, none of them holding the caller's pipes or locks.
#   WINE_ENV_DIR  where the prefix, the display number and the logs live
#                 (default: build/wine)
#   WINE_ARCH     win32 (default) for a 32-bit prefix; win64 for a 64-bit one,
#                 which runs 64-bit programs and, as 64-bit Windows does,
#                 32-bit ones beside them (WINEARCH is taken when WINE_ARCH
#                 is not set)
#   XVFB_SCREENS  Xvfb's screen arguments (default: one 1920x1080 screen)
#   XORG_CONFIG   an Xorg configuration to run instead of Xvfb, for monitor
#                 layouts that Xvfb cannot make (it puts every screen at the
#                 origin); tests/watch/dual-monitor.xorg.conf is one
#
# wine_env_start   a fresh prefix and display, stopped when the caller exits
# wine_env_up      the existing prefix and display, started where missing;
#                  they keep running after the caller exits
# wine_env_stop    stops the display and the wineserver

WINE_ENV_DIR=${WINE_ENV_DIR:-"$PWD/build/wine"}
export WINEPREFIX="$WINE_ENV_DIR/prefix"
export WINEARCH=${WINE_ARCH:-${WINEARCH:-win32}}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  local pid
  pid=$(cat "$WINE_ENV_DIR/display.pid" 2>/dev/null || true)
  if [ -n "$pid" ]; then
    kill "$pid" >/dev/null 2>&1 || true
    # Not a child when an earlier caller started it: wait by polling.
    local waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 50 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
  fi
  rm -f "$WINE_ENV_DIR/display.pid" "$WINE_ENV_DIR/display"
}

# True when the display recorded in WINE_ENV_DIR still runs.
wine_env_display_alive() {
  local pid
  pid=$(cat "$WINE_ENV_DIR/display.pid" 2>/dev/null || true)
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ -s "$WINE_ENV_DIR/display" ]
}

# True when a wineserver serves this prefix.
wine_env_server_alive() {
  local pid
  for pid in $(pgrep wineserver 2>/dev/null); do
    if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      return 0
    fi
  done
  return 1
}

# Starts what is missing. Every process started here has its standard streams
# on files and no other descriptor of the caller, so that a CTest waiting for
# a test's output never waits for them.
wine_env_up() {
  mkdir -p "$WINE_ENV_DIR"
  if wine_env_display_alive && [ -d "$WINEPREFIX" ] && wine_env_server_alive; then
    export DISPLAY=":$(head -n 1 "$WINE_ENV_DIR/display")"
    return 0
  fi
  # Something is gone: Wine's services hold the old display, so both restart.
  wine_env_stop

  # The X server picks a free display number and writes it to descriptor 3.
  local display_file="$WINE_ENV_DIR/display"
  if [ -n "${XORG_CONFIG:-}" ]; then
    setsid Xorg -displayfd 3 -config "$XORG_CONFIG" -noreset -nolisten tcp -logfile "$WINE_ENV_DIR/xorg.log" \
      3>"$display_file" </dev/null >"$WINE_ENV_DIR/xvfb.log" 2>&1 9>&- &
  else
    # shellcheck disable=SC2086
    setsid Xvfb -displayfd 3 -nolisten tcp ${XVFB_SCREENS:--screen 0 1920x1080x24} \
      3>"$display_file" </dev/null >"$WINE_ENV_DIR/xvfb.log" 2>&1 9>&- &
  fi
  echo $! >"$WINE_ENV_DIR/display.pid"
  local waited=0
  while [ ! -s "$display_file" ]; do
    sleep 0.1
    waited=$((waited + 1))
    if [ "$waited" -gt 100 ]; then
      echo "wine-env: the X server did not start" >&2
      cat "$WINE_ENV_DIR/xvfb.log" >&2
      return 1
    fi
  done
  export DISPLAY=":$(head -n 1 "$display_file")"

  if [ ! -d "$WINEPREFIX" ]; then
    wineboot -i </dev/null >"$WINE_ENV_DIR/wineboot.log" 2>&1 9>&-
    # A crash must fail the program, never wait in a debugger dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 9>&-
    # No window manager runs on the display, and Wine waits two seconds for
    # one whenever it hides or destroys a shown window with a caption that it
    # has handed to one. These test programs, whose windows are all made and
    # brought to the foreground by their one thread, are told not to hand
    # windows to one. Not every program: Wine then moves the X input focus
    # itself, and a window that another thread of the process activates can
    # lose the foreground to the desktop.
    local program
    for program in watch_e2e_tests detect_process_tests command_help_tests soak_hung_tests; do
      wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$program.exe\\X11 Driver" /v Managed /t REG_SZ /d N /f \
        </dev/null >/dev/null 2>&1 9>&-
    done
  fi
  wineserver -w
  wineserver -p </dev/null >/dev/null 2>&1 9>&-
  # Start Wine's background services now, detached from any caller's pipes:
  # started later by a test they would inherit its output and keep CTest
  # waiting for the pipe to close.
  wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
}

# A fresh prefix and display for this caller alone.
wine_env_start() {
  wine_env_stop
  rm -rf "$WINE_ENV_DIR"
  trap wine_env_stop EXIT
  wine_env_up
}
