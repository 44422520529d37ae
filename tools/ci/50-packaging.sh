#!/usr/bin/env bash
# Installs the library under a prefix (shared and static), builds the three
# consumer projects from scratch against it, then builds the Debian packages
# and checks them (lintian: no error, and every warning explained in
# docs/packaging.md), installs them, builds the find_package consumer
# against the system copy, imports the Python module and runs the tool from
# the system, and removes the packages again.
set -euo pipefail
source tools/ci/lib.sh
top=build/ci-packaging
rm -rf "$top"
mkdir -p "$top"
top=$(cd "$top" && pwd)
jobs=${BLOCKDSP_JOBS:-2}
consumers=tests/consumers

configure_and_install() {  # DIR PREFIX [cmake args...]
  local dir=$1 prefix=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON -DBLOCKDSP_TESTS=OFF \
    -DBLOCKDSP_EXAMPLES=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
  cmake --install "$dir" --prefix "$prefix" >/dev/null
}

consumer_find_package() {  # BUILD_DIR [cmake args...]
  local dir=$1
  shift
  cmake -S "$consumers/find-package" -B "$dir" -G Ninja \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" "$@" >/dev/null
  cmake --build "$dir" >/dev/null
  "$dir/consumer"
}

echo "-- shared library under a prefix"
prefix=$top/prefix-shared
configure_and_install "$top/shared" "$prefix"
lib=$prefix/lib
test -f "$lib/libblockdsp.so.1.0.0"
test "$(readlink "$lib/libblockdsp.so.1")" = libblockdsp.so.1.0.0
test "$(readlink "$lib/libblockdsp.so")" = libblockdsp.so.1
readelf -d "$lib/libblockdsp.so.1.0.0" | grep -q 'SONAME.*\[libblockdsp\.so\.1\]'
test -f "$prefix/include/blockdsp.h"
test -f "$lib/cmake/blockdsp/blockdspConfigVersion.cmake"
consumer_find_package "$top/find-package" -DCMAKE_PREFIX_PATH="$prefix"
# The version file refuses a different major version.
if cmake -S "$consumers/find-package" -B "$top/find-package-v2" -G Ninja \
     -DCMAKE_PREFIX_PATH="$prefix" -DBLOCKDSP_WANTED_VERSION=2.0 \
     >/dev/null 2>&1; then
  echo "find_package(blockdsp 2.0) accepted version 1" >&2
  exit 1
fi
PKG_CONFIG_PATH=$lib/pkgconfig bash "$consumers/pkg-config/build.sh" \
  "$top/pkg-config-consumer"
LD_LIBRARY_PATH=$lib "$top/pkg-config-consumer"

echo "-- the tools component: the tool and its manual page"
cmake --install "$top/shared" --prefix "$top/prefix-tools" --component tools \
  >/dev/null
test -x "$top/prefix-tools/bin/blockdsp-filter"
man -l "$top/prefix-tools/share/man/man1/blockdsp-filter.1.gz" \
  >"$top/prefix-tools/blockdsp-filter.txt"
grep -q '^NAME' "$top/prefix-tools/blockdsp-filter.txt"

echo "-- runtime component holds only the versioned shared objects"
cmake --install "$top/shared" --prefix "$top/prefix-runtime" \
  --component runtime >/dev/null
unexpected=$(cd "$top/prefix-runtime" && find . -type f -o -type l |
             grep -v '/libblockdsp\.so\.1[.0-9]*$' || true)
if [ -n "$unexpected" ]; then
  echo "runtime component holds: $unexpected" >&2
  exit 1
fi

echo "-- static library under a prefix"
prefix=$top/prefix-static
configure_and_install "$top/static" "$prefix" -DBUILD_SHARED_LIBS=OFF
test -f "$prefix/lib/libblockdsp.a"
if ls "$prefix"/lib/libblockdsp.so* 2>/dev/null; then
  echo "a static build installed a shared library" >&2
  exit 1
fi
consumer_find_package "$top/find-package-static" -DCMAKE_PREFIX_PATH="$prefix"
PKG_CONFIG_PATH=$prefix/lib/pkgconfig bash "$consumers/pkg-config/build.sh" \
  "$top/pkg-config-consumer-static" --static
"$top/pkg-config-consumer-static"

echo "-- add_subdirectory of the source tree"
cmake -S "$consumers/add-subdirectory" -B "$top/add-subdirectory" -G Ninja \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" >/dev/null
cmake --build "$top/add-subdirectory" -j "$jobs" >/dev/null
"$top/add-subdirectory/consumer"

echo "-- Debian packages"
(cd "$top/shared" && cpack -G DEB >cpack.log 2>&1) || {
  cat "$top/shared/cpack.log" >&2
  exit 1
}
debs=("$top"/shared/packages/*.deb)
for deb in "${debs[@]}"; do
  dpkg-deb -f "$deb" Package Version Depends
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$top/shared/CMakeCache.txt")
major=${version%%.*}
# Every part has its package (the CI machine has every optional dependency).
packages=("libblockdsp$major" libblockdsp-dev blockdsp-plugins blockdsp-tools
          python3-blockdsp)
for package in "${packages[@]}"; do
  if ! ls "$top"/shared/packages/"${package}_${version}"_*.deb >/dev/null 2>&1; then
    echo "no $package package was built" >&2
    exit 1
  fi
done

echo "-- lintian"
# No error; a warning only if docs/packaging.md explains its tag.
lintian --tag-display-limit 0 --fail-on error "${debs[@]}" 2>/dev/null |
  tee "$top/lintian.txt"
for tag in $(sed -n 's/^W: [^:]*: \([a-z0-9-]*\).*/\1/p' "$top/lintian.txt" |
             sort -u); do
  grep -qF "\`$tag\`" docs/packaging.md || {
    echo "lintian warns $tag, which docs/packaging.md does not explain" >&2
    exit 1
  }
done
# The licence and the Debian changelog, whose latest entry is this version.
unpacked=$top/unpacked
mkdir -p "$unpacked"
for deb in "${debs[@]}"; do
  package=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -x "$deb" "$unpacked/$package"
  doc=$unpacked/$package/usr/share/doc/$package
  grep -qx 'License: Expat' "$doc/copyright" || {
    echo "$package: its copyright file names no Expat licence" >&2
    exit 1
  }
  latest=$(gzip -dc "$doc/changelog.gz" | sed -n '1p')
  case "$latest" in
    "blockdsp ($version) "*) ;;
    *) echo "$package: the changelog's latest entry is '$latest'" >&2; exit 1 ;;
  esac
done
# Every LV2 plugin states its licence (the LADSPA descriptors' Copyright
# field is checked against analyseplugin's listing by the plugins stage).
ttl=$unpacked/blockdsp-plugins/usr/lib/lv2/blockdsp.lv2/blockdsp.ttl
plugins=$(grep -c 'a lv2:Plugin' "$ttl")
licensed=$(grep -c '^ *doap:license <http://opensource.org/licenses/mit> ;$' "$ttl")
if [ "$plugins" -eq 0 ] || [ "$licensed" -ne "$plugins" ]; then
  echo "blockdsp.ttl: $licensed of $plugins plugins name the MIT licence" >&2
  exit 1
fi
# The manual page in blockdsp-tools renders.
man -l "$unpacked/blockdsp-tools/usr/share/man/man1/blockdsp-filter.1.gz" \
  >"$top/blockdsp-filter.txt"
grep -q '^EXIT STATUS' "$top/blockdsp-filter.txt"
runtime=("$top"/shared/packages/libblockdsp${major}_"$version"_*.deb)
dev=("$top"/shared/packages/libblockdsp-dev_"$version"_*.deb)
dpkg-deb -f "${dev[0]}" Depends | grep -qxF "libblockdsp$major (= $version)"
dpkg-deb -f "${runtime[0]}" Depends | grep -q 'libc6'
dpkg-deb --info "${runtime[0]}" shlibs |
  grep -qxF "libblockdsp $major libblockdsp$major (>= $version)"
# The loader's cache is updated by the ldconfig trigger, not by scripts.
dpkg-deb --info "${runtime[0]}" triggers | grep -qx 'activate-noawait ldconfig'
if dpkg-deb --info "${runtime[0]}" postinst >/dev/null 2>&1 ||
   dpkg-deb --info "${runtime[0]}" postrm >/dev/null 2>&1; then
  echo "libblockdsp1 has maintainer scripts" >&2
  exit 1
fi
# grep without -q reads to the end: quitting early would kill dpkg-deb's tar
# with SIGPIPE.
dpkg-deb -c "${runtime[0]}" | grep "usr/lib/libblockdsp\.so\.$major -> " >/dev/null
if dpkg-deb -c "${runtime[0]}" | grep -E '\.h$|\.pc$|\.cmake$|\.so -> '; then
  echo "libblockdsp1 holds development files" >&2
  exit 1
fi
# On x86-64 the runtime package carries the copy for each glibc-hwcaps
# level the build makes.
if [ "$(uname -m)" = x86_64 ]; then
  listing=$(dpkg-deb -c "${runtime[0]}")
  for level in x86-64-v3 x86-64-v4; do
    grep -q " \./usr/lib/glibc-hwcaps/$level/libblockdsp\.so\.$major -> " \
      <<<"$listing" || {
      echo "libblockdsp1 lacks the $level copy" >&2
      exit 1
    }
  done
fi
# Every runtime file (the hwcaps copies too) sits where the loader looks;
# the rest is the package's copyright and changelog.
if dpkg-deb -c "${runtime[0]}" | grep -v '^d' | grep -v ' \./usr/lib/' |
     grep -v " \./usr/share/doc/libblockdsp$major/"; then
  echo "libblockdsp1 installs files outside /usr/lib" >&2
  exit 1
fi
dpkg-deb --fsys-tarfile "${dev[0]}" | tar -xO ./usr/lib/pkgconfig/blockdsp.pc |
  grep -x 'prefix=/usr' >/dev/null

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "-- skipped installing the .deb files: needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}' "libblockdsp$major" 2>/dev/null |
     grep -q 'install ok installed'; then
  echo "-- skipped installing the .deb files: libblockdsp$major is installed"
  exit 0
fi
apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@" >/dev/null
}
# Leave the machine as found, also when a step below fails.
trap 'apt_get remove --purge "${packages[@]}" || true' EXIT
apt_get install "${debs[@]}"
consumer_find_package "$top/find-package-system"
# The loader may pick a glibc-hwcaps copy for this CPU: any of them is ours.
ldd "$top/find-package-system/consumer" |
  grep -Eq '=> (/usr)?/lib/(glibc-hwcaps/[^/]+/)?libblockdsp\.so\.1[.0-9]* '
bash "$consumers/pkg-config/build.sh" "$top/pkg-config-consumer-system"
"$top/pkg-config-consumer-system"
# The tool and the Python module from the system, in a folder of their own
# (nothing of the source tree on the module's path or the loader's).
elsewhere=$(mktemp -d)
(cd "$elsewhere" && blockdsp-filter --version) | grep -qx "blockdsp-filter $version"
# The system's interpreter: the first python3 on PATH may be another one
# (a version manager's shim), which does not read dist-packages.
(cd "$elsewhere" && env -u BLOCKDSP_LIBRARY -u PYTHONPATH -u LD_LIBRARY_PATH \
  /usr/bin/python3 -c '
import blockdsp, sys
if not blockdsp.__file__.startswith("/usr/lib/python3/dist-packages/blockdsp/"):
    sys.exit("blockdsp imported from " + blockdsp.__file__)
maps = open("/proc/self/maps").read()
if " /usr/lib/" not in "".join(l for l in maps.splitlines(True)
                                if "libblockdsp.so" in l):
    sys.exit("libblockdsp was not loaded from /usr/lib")
if " /usr/lib/python3/dist-packages/blockdsp/_loop.so" not in maps:
    sys.exit("the module did not load its compiled loop")
')
rmdir "$elsewhere"
apt_get remove --purge "${packages[@]}"
trap - EXIT
# Nothing is left behind (the module's byte code included).
for path in /usr/lib/python3/dist-packages/blockdsp /usr/bin/blockdsp-filter \
            /usr/lib/libblockdsp.so.1; do
  if [ -e "$path" ]; then
    echo "$path is left after removing the packages" >&2
    exit 1
  fi
done
echo "-- installed packages: consumers, blockdsp-filter and import blockdsp work"
