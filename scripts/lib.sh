# Sourced by the scripts: the build flags every tree shares, and stage timing.
# The developer's runs and CI's use exactly these flags, so a clone that CI builds right after the
# developer's scripts/test hits the ccache that run filled (the launcher CMake writes makes paths
# relative to the clone).

VX_GCC_FLAGS="-O1 -g1 -DNDEBUG"
VX_CLANG_FLAGS="-O1 -gline-tables-only"

# vx_configure DIR [CMAKE OPTIONS...]: a Ninja tree built with the shared flags.
vx_configure() {
  local dir="$1"; shift
  local flags="$VX_GCC_FLAGS" pch=ON
  case "${CXX:-}" in *clang*) flags="$VX_CLANG_FLAGS" pch=OFF ;; esac
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=$flags" "-DCMAKE_C_FLAGS_RELEASE=$flags" -DVX_PCH="$pch" "$@" >/dev/null
}

# stage NAME: notes when a stage starts, for scripts/ci-budget (VX_STAGE_LOG names the file).
stage() {
  [ -z "${VX_STAGE_LOG:-}" ] || echo "$1 $(date +%s.%N)" >>"$VX_STAGE_LOG"
}
