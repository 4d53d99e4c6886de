# Front door over CMake and its presets (CMakePresets.json): `make` builds build/kelpra,
# `make run` builds and starts it, `make check` is the quick loop over the tests, `make test`
# installs missing test dependencies, builds and runs every test. scripts/cmake_generator.sh
# picks the generator.
PREFIX ?= /usr/local
export CMAKE_GENERATOR := $(shell . scripts/cmake_generator.sh && printf '%s' "$$CMAKE_GENERATOR")

.PHONY: all run check test bench install clean

all: build/CMakeCache.txt
	cmake --build --preset default --parallel

build/CMakeCache.txt:
	cmake --preset default -DCMAKE_INSTALL_PREFIX=$(PREFIX)

run: all
	./build/kelpra

check:
	bash scripts/check.sh

test:
	bash scripts/test.sh

bench:
	bash scripts/bench.sh

install: all
	cmake --install build --prefix $(PREFIX)

clean:
	rm -rf build build-* compile_commands.json
