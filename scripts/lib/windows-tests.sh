# The file commands' tests built for Windows with MinGW-w64 and run under Wine.
# Sourced by scripts/test after common.sh, not run.

QUORREL_WINDOWS_TEST_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine64 locales)
QUORREL_WINDOWS_BUILD="$QUORREL_ROOT/build/windows"
QUORREL_WINE_DIR="$QUORREL_ROOT/build/wine"

wine_program() {
  local candidate
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64 2>/dev/null)" "$(command -v wine 2>/dev/null)"; do
    [ -n "$candidate" ] && [ -x "$candidate" ] && { printf '%s\n' "$candidate"; return 0; }
  done
  return 1
}

wineserver_program() {
  local candidate
  for candidate in /usr/lib/wine/wineserver64 "$(command -v wineserver 2>/dev/null)"; do
    [ -n "$candidate" ] && [ -x "$candidate" ] && { printf '%s\n' "$candidate"; return 0; }
  done
  return 1
}

build_windows_tests() {
  say "building the file commands' tests for Windows (MinGW-w64)"
  cmake -S "$QUORREL_ROOT" -B "$QUORREL_WINDOWS_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$QUORREL_ROOT/cmake/mingw-w64-x86_64.cmake" >/dev/null &&
    cmake --build "$QUORREL_WINDOWS_BUILD" --target quorrel_fs_tests
}

# The tests run in Chinese, the users' language, so the system's error texts
# come in Chinese. Wine takes its language from LANG, which needs the locale.
make_wine_locale() {
  local folder="$QUORREL_WINE_DIR/locale"
  [ -d "$folder/zh_CN.UTF-8" ] && return 0
  mkdir -p "$folder"
  localedef -i zh_CN -f UTF-8 "$folder/zh_CN.UTF-8" >"$QUORREL_WINE_DIR/localedef.log" 2>&1
}

wine_in_prefix() {
  env WINEPREFIX="$QUORREL_WINE_DIR/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    LOCPATH="$QUORREL_WINE_DIR/locale" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 \
    QUORREL_TEST_SPARE_DRIVE=R: "$@"
}

stop_wine() {
  local wineserver
  wineserver="$(wineserver_program)" || return 0
  [ -d "$QUORREL_WINE_DIR/prefix" ] && wine_in_prefix "$wineserver" -k >/dev/null 2>&1
  return 0
}

# Makes a fresh Wine prefix in the build folder, in the background: the tests
# build meanwhile. run_windows_tests waits for it.
start_wine_prefix() {
  QUORREL_WINE_PREFIX_PID=""
  local wine wineserver
  wine="$(wine_program)" && wineserver="$(wineserver_program)" || return 0
  stop_wine
  rm -rf "$QUORREL_WINE_DIR/prefix" "$QUORREL_WINE_DIR/spare-drive"
  mkdir -p "$QUORREL_WINE_DIR/spare-drive"
  (
    make_wine_locale || exit 2
    wine_in_prefix timeout 300 "$wine" wineboot --init &&
      wine_in_prefix timeout 120 "$wineserver" -w || exit 3
    # R: is an empty drive whose root the tests may fill (QUORREL_TEST_SPARE_DRIVE):
    # Wine's DefineDosDeviceW makes no drive that paths reach.
    ln -s ../../spare-drive "$QUORREL_WINE_DIR/prefix/dosdevices/r:"
  ) >"$QUORREL_WINE_DIR/wineboot.log" 2>&1 &
  QUORREL_WINE_PREFIX_PID=$!
}

# Runs the Windows test program under Wine in the prefix that start_wine_prefix
# made, and writes its results as GoogleTest JSON to $1. Any step that fails
# says so and leaves no results, which the summary counts as a failure.
run_windows_tests() {
  local results="$1" program="$QUORREL_WINDOWS_BUILD/host/quorrel_fs_tests.exe"
  local wine status=0
  if ! wine="$(wine_program)" || ! wineserver_program >/dev/null || [ -z "$QUORREL_WINE_PREFIX_PID" ]; then
    say "FAILED: Wine is not installed; the Windows tests did not run"
    return 1
  fi
  wait "$QUORREL_WINE_PREFIX_PID" || status=$?
  case "$status" in
    0) ;;
    2) say "FAILED: could not make the Chinese locale for Wine (see $QUORREL_WINE_DIR/wineboot.log)" ;;
    *) say "FAILED: Wine did not start (see $QUORREL_WINE_DIR/wineboot.log); the Windows tests did not run" ;;
  esac
  [ "$status" -eq 0 ] || return 1
  if [ ! -f "$program" ]; then
    say "FAILED: the Windows test program was not built; the Windows tests did not run"
    return 1
  fi
  wine_in_prefix timeout --kill-after=10 600 "$wine" "$program" --gtest_output="json:$results" ||
    status=$?
  stop_wine
  if [ ! -s "$results" ]; then
    say "FAILED: the Windows tests under Wine left no results (exit status $status)"
    return 1
  fi
  return "$status"
}
