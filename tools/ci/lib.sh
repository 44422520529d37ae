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

# build_sanitized DIR FLAGS: configures and builds in DIR a -Werror GCC
# build of everything with the sanitizer FLAGS on every compile and link.
build_sanitized() {
  local dir=$1 san=$2
  cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$san" \
    -DCMAKE_EXE_LINKER_FLAGS="$san" \
    -DCMAKE_SHARED_LINKER_FLAGS="$san" >/dev/null
  cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}"
}
