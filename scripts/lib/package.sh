# The Debian package: writing it (scripts/package) and checking it (scripts/test).
# Sourced after common.sh, not run.

QUORREL_PACKAGE_TOOLS=(dpkg-dev file desktop-file-utils appstream)
QUORREL_APP_ID="org.quorrel.Quorrel"

# The version as Debian writes it: package.json's, with "~" for a pre-release's "-".
package_version() {
  node -p 'require(process.argv[1]).version.replaceAll("-", "~")' "$QUORREL_ROOT/package.json"
}

package_file() {
  printf '%s/build/quorrel_%s_%s.deb\n' "$QUORREL_ROOT" "$(package_version)" \
    "$(dpkg --print-architecture)"
}

# Writes the package from the build folder, whose program must be built, and prints its path.
write_package() {
  local file
  file="$(package_file)"
  rm -f "$file"
  (cd "$QUORREL_ROOT/build" && cpack -G DEB >cpack.log 2>&1) || {
    say "cpack failed; its output is in build/cpack.log"
    return 1
  }
  [ -f "$file" ] || {
    say "cpack did not write $file"
    return 1
  }
  printf '%s\n' "$file"
}
