# Front door over CMake: `make` builds build/kelpra, `make run` builds and starts it,
# `make test` installs missing test dependencies, builds and runs every test.
# Ninja builds where it is installed, CMake's Makefile generator elsewhere.
BUILD ?= build
PREFIX ?= /usr/local
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)

.PHONY: all run test bench install clean

all: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target kelpra --parallel

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKELPRA_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)

run: all
	./$(BUILD)/kelpra

test:
	bash scripts/test.sh

bench:
	bash scripts/bench.sh

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) build-*
