#!/usr/bin/env bash
# The whole test run: set-up, then build and test every configuration
# (Linux, Linux with ASan+UBSan, Linux with TSan, the fuzz targets' short
# runs under clang with ASan+UBSan, Windows under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-format.sh
scripts/check-includes.sh
scripts/check-docs.sh
presets=(${SKYLOOM_PRESETS:-linux asan tsan fuzz windows})
for preset in "${presets[@]}"; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  if [ "$preset" = windows ]; then
    # The Wine tests answer with the Linux build's skyloom-weather-service.
    cmake --preset linux >/dev/null
    cmake --build --preset linux --target skyloom-weather-service
    # Make the Wine prefix once, before any test needs it.
    SKYLOOM_WINEPREFIX="$PWD/build/windows/wineprefix" scripts/wine-run.sh wineboot --init >/dev/null 2>&1 || true
  fi
  if [ -n "${SKYLOOM_REPEAT:-}" ]; then
    # Every test N times over, stopping at its first failure: a test that
    # fails now and then is a defect to find.
    ctest --preset "$preset" --repeat "until-fail:$SKYLOOM_REPEAT" ${SKYLOOM_TESTS:+-R "$SKYLOOM_TESTS"}
  else
    ctest --preset "$preset" ${SKYLOOM_TESTS:+-R "$SKYLOOM_TESTS"}
  fi
done
