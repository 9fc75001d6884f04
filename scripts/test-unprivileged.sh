#!/usr/bin/env bash
# Runs the tests of ownership and permissions again as an unprivileged user,
# on a build scripts/test.sh has made. As root they pass where an ordinary
# user's save fails (root opens and writes any folder), and parts of them run
# only without root. Needs root to change user; CI runs it after the suite.
# GLIMMERDROME_BUILD_DIR chooses the build, as for scripts/test.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${GLIMMERDROME_BUILD_DIR:-$here/build}" && pwd)
if [ "$(id -u)" != 0 ]; then
  echo "test-unprivileged: run as root, so that the tests can run as another user" >&2
  exit 1
fi

# nobody:nogroup, with "users" besides, so that the test of a file kept in
# another of the user's groups runs instead of skipping.
uid=65534 gid=65534 groups=100
# Plain programs in CTest (no virtual display), run from their folders as
# CTest runs them.
programs=(tests/core/core_tests tests/persistence/persistence_tests)
as_user=(setpriv "--reuid=$uid" "--regid=$gid" "--groups=$groups" --reset-env)

# Each program gets a home and a temporary folder of its own. The
# persistence tests make their roots in the build's test-output folder, so
# the user holds it for the run; afterwards all of it, what the user made
# included, goes back to its owner, who may have to replace it later.
scratch=$(mktemp -d)
output=$build/test-output
mkdir -p "$output"
owner=$(stat -c %u:%g "$output")
trap 'chown -R "$owner" "$output"; rm -rf "$scratch"' EXIT
chown $uid:$gid "$scratch" "$output"

# A folder on the way that the user may not enter would fail every test for
# the wrong reason: name the outermost one instead.
for path in "$here/tests/fixtures" "$build/root" "$scratch" "${programs[@]/#/$build/}"; do
  "${as_user[@]}" test -r "$path" && continue
  closed=$path folder=$path
  while [ "$folder" != / ]; do
    folder=$(dirname "$folder")
    "${as_user[@]}" test -x "$folder" || closed=$folder
  done
  echo "test-unprivileged: uid $uid cannot reach $path: $closed is closed to it." >&2
  echo "Let others enter it (chmod o+rx) or clone and build where every user may read." >&2
  exit 1
done

failed=()
for program in "${programs[@]}"; do
  name=$(basename "$program")
  install -d -o $uid -g $gid "$scratch/$name" "$scratch/$name/home" "$scratch/$name/tmp"
  command=("${as_user[@]}" env HOME="$scratch/$name/home" TMPDIR="$scratch/$name/tmp" "$build/$program" --gtest_brief=1)
  echo "== in $build/$(dirname "$program"): ${command[*]}"
  (cd "$build/$(dirname "$program")" && "${command[@]}") || failed+=("$program")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed as uid $uid: ${failed[*]}" >&2
  exit 1
fi
echo "== passed as uid $uid: ${programs[*]}"
