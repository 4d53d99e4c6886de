# Front door over CMake: `make` builds build/kelpra, `make run` builds and starts it,
# `make test` installs missing test dependencies, builds and runs every test.
BUILD ?= build
PREFIX ?= /usr/local

.PHONY: all run test bench install clean

all: $(BUILD)/build.ninja
	cmake --build $(BUILD)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)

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
