#!/usr/bin/env bash
# Runs the whole test suite from a fresh checkout: installs the Debian
# packages the stages need (when missing), then runs every stage in
# tools/ci/ in order. Each stage builds what it tests with -Werror.
# Prints one closing line counting the tests of all stages.
set -euo pipefail
cd "$(dirname "$0")/.."

# Packages: one per line in tools/ci/*.packages ('#' starts a comment).
mapfile -t wanted < <(cat tools/ci/*.packages | sed 's/#.*//' | tr -s ' \t' '\n' |
                      sed '/^$/d' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

export BLOCKDSP_JOBS="${BLOCKDSP_JOBS:-$(nproc)}"
logdir=$(mktemp -d)
trap 'rm -rf "$logdir"' EXIT
passed=0
failed=0
for stage in tools/ci/[0-9]*.sh; do
  name=$(basename "$stage" .sh)
  echo "== stage $name"
  start=$SECONDS
  if bash "$stage" 2>&1 | tee "$logdir/$name.log"; then status=ok; else status=FAILED; fi
  # Count the tests each ctest run in the stage reported.
  while read -r f t; do
    passed=$((passed + t - f))
    failed=$((failed + f))
  done < <(sed -n 's/.* \([0-9][0-9]*\) tests failed out of \([0-9][0-9]*\).*/\1 \2/p' \
             "$logdir/$name.log")
  echo "== stage $name: $status ($((SECONDS - start)) s)"
  if [ "$status" != ok ]; then
    echo "tests: $passed passed, $((failed > 0 ? failed : 1)) failed"
    exit 1
  fi
done
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
