# Helpers for the stages in this folder; sourced, not run.
# build_and_test DIR [cmake args...]: configures a -Werror build in DIR,
# builds it and runs its tests.
build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}"
  ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" --output-on-failure
}
