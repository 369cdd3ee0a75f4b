# A thin layer over the CMake presets. `make demo` and `make test` work on a fresh Debian machine.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 300

.PHONY: all deps demo test bench fuzz dist clean $(addprefix build-,linux linux-san win32 bench)

all: build-linux

deps:
	@bash scripts/install-deps.sh

$(addprefix build-,linux linux-san win32 bench): build-%: deps
	@cmake --preset $* >/dev/null
	@MAKEFLAGS= MAKELEVEL= cmake --build --preset $* -j $(JOBS)

# Builds the three flavours and runs every test of each; one summary line per flavour.
test: deps
	@bash scripts/run-tests.sh

demo: build-linux
	@bash scripts/demo.sh

bench: build-bench
	@bash scripts/bench.sh

fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh

dist: build-linux build-win32
	@bash scripts/dist.sh

clean:
	rm -rf build out dist
