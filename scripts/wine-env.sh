# Sourced by the scripts: Wine environments of the project's own. An
# environment is a folder holding a Wine prefix (prefix/), the number and
# process id of the X display its windows go to (display, display.pid) and
# the logs; while it runs, an X server and a persistent wineserver serve it.
# None of its processes holds the caller's pipes or locks.
#   WINE_ENV_DIR  the environment's folder (default build/wine/env0)
#   WINE_ARCH     win32 (default) for a 32-bit prefix; win64 for a 64-bit one,
#                 which runs 64-bit programs and, as 64-bit Windows does,
#                 32-bit ones beside them (WINEARCH is taken when WINE_ARCH
#                 is not set)
#   XVFB_SCREENS  Xvfb's screen arguments (default: one 1920x1080 screen)
#   XORG_CONFIG   an Xorg configuration to run instead of Xvfb, for monitor
#                 layouts that Xvfb cannot make (it puts every screen at the
#                 origin); tests/watch/dual-monitor.xorg.conf is one
#
# One environment:
#   wine_env_at DIR   makes DIR the environment the functions below work on
#   wine_env_up       starts what is missing of it; it keeps running
#   wine_env_start    a fresh one, stopped when the caller exits
#   wine_env_use      takes the display of one that runs, checking nothing
#   wine_env_stop     stops its wineserver and X server, saying so
# The environments of a test pass, DIR/env0, DIR/env1, ...:
#   wine_envs_up DIR COUNT [fresh]  starts them (fresh: with new prefixes)
#   wine_envs_stop DIR...           stops every environment under each DIR

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=${WINE_ARCH:-${WINEARCH:-win32}}

# Absolute paths throughout: wineserver refuses a relative WINEPREFIX.
wine_env_at() {
  WINE_ENV_DIR=$(realpath -m "$1")
  export WINEPREFIX="$WINE_ENV_DIR/prefix"
}
wine_env_at "${WINE_ENV_DIR:-$PWD/build/wine/env0}"

wine_env_use() {
  local number
  read -r number <"$WINE_ENV_DIR/display"
  export DISPLAY=":$number"
}

# The process id of the wineserver of this prefix, if one runs. A wineserver
# works in a folder named after the device and inode of its prefix.
wine_env_server_pid() {
  [ -d "$WINEPREFIX" ] || return 0
  local device inode folder pid
  read -r device inode < <(stat -c '%d %i' "$WINEPREFIX")
  folder=$(printf 'server-%x-%x' "$device" "$inode")
  for pid in $(pgrep '^wineserver'); do
    if [ "$(basename "$(readlink "/proc/$pid/cwd" 2>/dev/null)")" = "$folder" ]; then
      echo "$pid"
      return 0
    fi
  done
}

wine_env_display_pid() {
  local pid
  pid=$(cat "$WINE_ENV_DIR/display.pid" 2>/dev/null || true)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ -s "$WINE_ENV_DIR/display" ]; then
    echo "$pid"
  fi
}

wine_env_alive() {
  [ -n "$(wine_env_display_pid)" ] && [ -n "$(wine_env_server_pid)" ]
}

# wine_env_wait_gone PID: true once the process has ended (5 s at most).
wine_env_wait_gone() {
  local waited=0
  while kill -0 "$1" 2>/dev/null; do
    [ "$waited" -lt 50 ] || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

wine_env_stop() {
  local server display stopped=()
  server=$(wine_env_server_pid)
  if [ -n "$server" ]; then
    # Ends the prefix's Wine processes, then the server; what it says shows.
    wineserver -k </dev/null 9>&- || true
    if ! wine_env_wait_gone "$server"; then
      kill -KILL "$server" 2>/dev/null || true
    fi
    stopped+=("wineserver $server")
  fi
  display=$(wine_env_display_pid)
  if [ -n "$display" ]; then
    stopped+=("X server $display (display :$(head -n 1 "$WINE_ENV_DIR/display"))")
    kill "$display" 2>/dev/null || true
    wine_env_wait_gone "$display" || kill -KILL "$display" 2>/dev/null || true
  fi
  rm -f "$WINE_ENV_DIR/display.pid" "$WINE_ENV_DIR/display"
  if [ ${#stopped[@]} -gt 0 ]; then
    echo "wine-env: stopped $(printf '%s, ' "${stopped[@]}" | sed 's/, $//') of $WINE_ENV_DIR" >&2
  fi
}

# The X server picks a free display number and writes it to descriptor 3.
wine_env_display_start() {
  mkdir -p "$WINE_ENV_DIR"
  local display_file="$WINE_ENV_DIR/display" waited=0
  rm -f "$display_file"
  if [ -n "${XORG_CONFIG:-}" ]; then
    setsid Xorg -displayfd 3 -config "$XORG_CONFIG" -noreset -nolisten tcp -logfile "$WINE_ENV_DIR/xorg.log" \
      3>"$display_file" </dev/null >"$WINE_ENV_DIR/xvfb.log" 2>&1 9>&- &
  else
    # shellcheck disable=SC2086
    setsid Xvfb -displayfd 3 -nolisten tcp ${XVFB_SCREENS:--screen 0 1920x1080x24} \
      3>"$display_file" </dev/null >"$WINE_ENV_DIR/xvfb.log" 2>&1 9>&- &
  fi
  echo $! >"$WINE_ENV_DIR/display.pid"
  while [ ! -s "$display_file" ]; do
    sleep 0.1
    waited=$((waited + 1))
    if [ "$waited" -gt 100 ]; then
      echo "wine-env: the X server did not start" >&2
      cat "$WINE_ENV_DIR/xvfb.log" >&2
      return 1
    fi
  done
  wine_env_use
}

# A new prefix; its wineserver has ended when this returns.
wine_env_prefix_make() {
  wineboot -i </dev/null >"$WINE_ENV_DIR/wineboot.log" 2>&1 9>&-
  # A crash must fail the program, never wait in a debugger dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 9>&-
  # No window manager runs on the display, and Wine waits two seconds for
  # one whenever it hides or destroys a shown window with a caption that it
  # has handed to one. These test programs and host_probe (a fixture), whose
  # windows are all made and brought to the foreground by their one thread,
  # are told not to hand windows to one. Not every program: Wine then moves
  # the X input focus itself, and a window that another thread of the
  # process activates can lose the foreground to the desktop.
  local program
  for program in watch_e2e_tests detect_process_tests command_help_tests soak_hung_tests host_probe; do
    wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$program.exe\\X11 Driver" /v Managed /t REG_SZ /d N /f \
      </dev/null >/dev/null 2>&1 9>&-
  done
  wineserver -w
}

# wine_env_prefix_copy FROM TO: a copy of a prefix whose wineserver has
# ended. Wine's own programs and libraries in system32 and syswow64, most of
# the prefix's size and never written after wineboot, are hard links. The
# copy leaves out the file naming the wineserver's folder, so that each
# prefix gets a server folder of its own.
wine_env_prefix_copy() {
  local from=$1 to=$2 windows=drive_c/windows folder
  mkdir -p "$to"
  tar -C "$from" --exclude="./$windows/system32" --exclude="./$windows/syswow64" --exclude=./wineserver -cf - . |
    tar -C "$to" -xf -
  for folder in system32 syswow64; do
    if [ -d "$from/$windows/$folder" ]; then
      cp -al "$from/$windows/$folder" "$to/$windows/"
    fi
  done
}

# The persistent wineserver, and Wine's background services started now,
# detached from any caller's pipes: started later by a test they would
# inherit its output and keep CTest waiting for the pipe to close.
wine_env_server_start() {
  wineserver -p </dev/null >/dev/null 2>&1 9>&-
  wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
}

wine_env_up() {
  if [ -n "$(wine_env_display_pid)" ]; then
    wine_env_use
    [ -z "$(wine_env_server_pid)" ] || return 0
  else
    # Wine's services hold the display they started with: a new display
    # needs a new wineserver.
    wine_env_stop
    wine_env_display_start || return 1
  fi
  [ -d "$WINEPREFIX" ] || wine_env_prefix_make
  wine_env_server_start
}

# A fresh environment for this caller alone.
wine_env_start() {
  wine_env_stop
  rm -rf "$WINE_ENV_DIR"
  trap wine_env_stop EXIT
  wine_env_up
}

# wine_envs_up DIR COUNT [fresh]: DIR/env0 ... DIR/env<COUNT-1>, all running.
# Unless all run already, they all (re)start: the first prefix is made by
# wineboot when missing, and the others are copied from it before its
# wineserver starts again.
wine_envs_up() {
  local dir count=$2 i pids=() failed=0
  dir=$(realpath -m "$1")
  if [ "${3:-}" != fresh ]; then
    for ((i = 0; i < count; i++)); do
      (wine_env_at "$dir/env$i" && wine_env_alive) || failed=1
    done
    [ "$failed" = 1 ] || return 0
  fi
  [ ! -d "$dir" ] || wine_envs_stop "$dir"
  [ "${3:-}" != fresh ] || rm -rf "$dir"
  if [ ! -d "$dir/env0/prefix" ]; then
    (wine_env_at "$dir/env0" && wine_env_display_start && wine_env_prefix_make) || return 1
  fi
  for ((i = 1; i < count; i++)); do
    [ -d "$dir/env$i/prefix" ] || wine_env_prefix_copy "$dir/env0/prefix" "$dir/env$i/prefix"
  done
  for ((i = 0; i < count; i++)); do
    (wine_env_at "$dir/env$i" && wine_env_up) &
    pids+=($!)
  done
  failed=0
  for i in "${pids[@]}"; do
    wait "$i" || failed=1
  done
  return "$failed"
}

# wine_envs_stop DIR...: every environment found under each DIR (a folder
# holding a prefix or a display's process id).
wine_envs_stop() {
  local dir env running
  for dir in "$@"; do
    dir=$(realpath -m "$dir")
    running=0
    while read -r env; do
      if (wine_env_at "$env" && [ -n "$(wine_env_server_pid)$(wine_env_display_pid)" ] && wine_env_stop); then
        running=1
      fi
    done < <(find "$dir" -maxdepth 4 \( -type d -name prefix -prune -printf '%h\n' \) -o \
      \( -name display.pid -printf '%h\n' \) 2>/dev/null | sort -u)
    [ "$running" = 1 ] || echo "wine-env: nothing runs under $dir" >&2
  done
}
