# A thin layer over the CMake presets. `make demo` and `make test` work on a fresh Debian machine.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 300
FUZZ_ARGS ?=

PREFIX ?= $(HOME)/.local

.PHONY: all deps deps-linux demo test bench fuzz dist install uninstall clean $(addprefix build-,linux linux-san win32 bench)

all: build-linux

deps:
	@bash scripts/install-deps.sh

# The linux flavour's packages alone: all that the demo and the install need.
deps-linux:
	@bash scripts/install-deps.sh linux

build-linux: deps-linux
$(addprefix build-,linux-san win32 bench): deps
$(addprefix build-,linux linux-san win32 bench): build-%:
	@cmake --preset $* >/dev/null
	@MAKEFLAGS= MAKELEVEL= cmake --build --preset $* -j $(JOBS)

# Builds the three flavours and runs every test of each; one summary line per flavour.
test: deps
	@bash scripts/run-tests.sh

# Builds what it runs, quietly (the build's output goes to out/build-linux.log), and prints what it made.
demo: deps-linux
	@MAKEFLAGS= MAKELEVEL= JOBS=$(JOBS) bash scripts/demo.sh

bench: build-bench
	@bash scripts/bench.sh

fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh $(FUZZ_ARGS)

dist: build-linux build-win32
	@bash scripts/dist.sh

# modhost, the modules, the examples, the guides, the man page and bash completion under PREFIX
# (default ~/.local); the LV2 bundles in ~/.lv2 for a prefix in the home folder, else in
# PREFIX/lib/lv2 (scripts/install.sh). Builds what it installs, quietly.
install: deps-linux
	@MAKEFLAGS= MAKELEVEL= JOBS=$(JOBS) bash scripts/build-quietly.sh linux "what make install installs" installable
	@bash scripts/install.sh build/linux "$(PREFIX)"

# Removes what `make install` put under PREFIX, as its manifest lists it.
uninstall:
	@bash scripts/uninstall.sh "$(PREFIX)"

clean:
	rm -rf build out dist
