# The one place that picks CMake's generator for the Makefile and every script: Ninja where
# it is installed, CMake's Makefile generator elsewhere. A CMAKE_GENERATOR already set wins.
# Sourced, it exports CMAKE_GENERATOR, which the presets in CMakePresets.json leave open.
if [ -z "${CMAKE_GENERATOR:-}" ]; then
  if command -v ninja >/dev/null 2>&1; then
    CMAKE_GENERATOR=Ninja
  else
    CMAKE_GENERATOR="Unix Makefiles"
  fi
fi
export CMAKE_GENERATOR
