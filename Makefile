# Kelvara Studio: the commands of a fresh Debian 12 machine.
#   make run              install dependencies, build, start Kelvara Studio
#   make run-midi-effect  the same for Kelvara Studio Midi Effect
#   make test             install, build, run every test (under Xvfb)
#   make bench            build and run the benchmarks (optimised build)

BUILD_DIR   ?= build
BUILD_TYPE  ?= Debug
BENCH_DIR   ?= build-bench
JOBS        ?= $(shell nproc)

export CCACHE_BASEDIR    := $(CURDIR)
export CCACHE_NOHASHDIR  := 1
export CCACHE_SLOPPINESS := time_macros

.PHONY: all deps configure build run run-midi-effect test bench clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	"$(BUILD_DIR)/bin/Kelvara Studio"

run-midi-effect: build
	"$(BUILD_DIR)/bin/Kelvara Studio Midi Effect"

test: build
	cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARA_BUILD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS) --target kelvara_bench
	$(BENCH_DIR)/bench/kelvara_bench

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR)
