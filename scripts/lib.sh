# Shared by the setup, build, run and test scripts.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# PRAVEN_BUILD_DIR and PRAVEN_WEB_DIST move the build trees (several checkouts' builds side by side).
BUILD="${PRAVEN_BUILD_DIR:-$ROOT/build}"
WEB_DIST="${PRAVEN_WEB_DIST:-$ROOT/web/dist}"
export PRAVEN_BUILD_DIR="$BUILD" PRAVEN_WEB_DIST="$WEB_DIST"
JOBS="${JOBS:-$(nproc)}"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

say() { printf '[%s] %s\n' "$(basename "$0")" "$*" >&2; }
