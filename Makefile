# Kelvara Studio: the commands of a fresh Debian 12 machine.
#   make run              install dependencies, build, start Kelvara Studio
#   make run-midi-effect  the same for Kelvara Studio Midi Effect
#   make test             install, build, run every test (each on an Xvfb display of its own)
#   make bench            build and run the benchmarks (optimised build)
#   make fuzz             build the fuzz targets (clang, libFuzzer, AddressSanitizer, UBSan) in build-fuzz
#   make fuzz-run         build them and run each for FUZZ_SECONDS (default 300)
#   make test-asan        build with AddressSanitizer in build-asan and run every test there (not in CI)

BUILD_DIR   ?= build
BUILD_TYPE  ?= Debug
BENCH_DIR   ?= build-bench
FUZZ_DIR    ?= build-fuzz
ASAN_DIR    ?= build-asan
FUZZ_SECONDS ?= 300
JOBS        ?= $(shell nproc)

export CCACHE_BASEDIR    := $(CURDIR)
export CCACHE_NOHASHDIR  := 1
export CCACHE_SLOPPINESS := time_macros

.PHONY: all deps configure build run run-midi-effect test bench fuzz fuzz-run asan test-asan clean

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

# Every running test gets an X display of its own (scripts/run-tests.sh).
test: build
	bash scripts/run-tests.sh $(BUILD_DIR) $(JOBS) --output-on-failure --timeout 600

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARA_BUILD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS) --target kelvara_bench
	$(BENCH_DIR)/bench/kelvara_bench

# The sanitizers go on everything (JUCE included) so that a fault anywhere on the way is caught;
# only the targets link libFuzzer's main.
FUZZ_FLAGS := -fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer

fuzz:
	@bash scripts/install-deps.sh fuzz
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	    "-DCMAKE_C_FLAGS=$(FUZZ_FLAGS)" "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)" \
	    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
	    -DKELVARA_BUILD_TESTS=OFF -DKELVARA_BUILD_BENCHMARKS=OFF -DKELVARA_BUILD_FUZZERS=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target kelvara_fuzzers

fuzz-run: fuzz
	bash scripts/run-fuzzers.sh $(FUZZ_DIR)/fuzz $(FUZZ_SECONDS)

# AddressSanitizer on everything, JUCE and the test plug-ins included, so that a use after free or
# a read past a buffer anywhere ends the test that does it with a report. Leaks are JUCE's leak
# detector's business (the system libraries keep theirs until exit).
ASAN_FLAGS   := -fsanitize=address -fno-omit-frame-pointer
ASAN_OPTIONS ?= detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1

asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    "-DCMAKE_C_FLAGS=$(ASAN_FLAGS)" "-DCMAKE_CXX_FLAGS=$(ASAN_FLAGS)" \
	    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address" \
	    "-DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=address" -DKELVARA_BUILD_BENCHMARKS=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)

test-asan: asan
	ASAN_OPTIONS=$(ASAN_OPTIONS) bash scripts/run-tests.sh $(ASAN_DIR) $(JOBS) --output-on-failure --timeout 1200

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(FUZZ_DIR) $(ASAN_DIR)
