# The two everyday commands: `make run` starts the program, `make test` builds
# and runs every test.  `make test-sanitize` repeats the tests under
# AddressSanitizer and UndefinedBehaviorSanitizer; `make bench` builds the
# benchmarks (they are not run by `make test`).  `make fuzz` builds the
# libFuzzer target with clang (build-fuzz/fuzz_session); `make fuzz-run` runs
# it for FUZZ_SECONDS on a scratch copy of tests/fuzz/corpus/ (one job).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-sanitize bench fuzz fuzz-run clean

all: build

build/CMakeCache.txt:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: build/CMakeCache.txt
	cmake --build build -j $(JOBS)

run: build/CMakeCache.txt
	@cmake --build build -j $(JOBS) --target talven >/dev/null
	@./build/talven

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

build-asan/CMakeCache.txt:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTALVEN_SANITIZE=ON

test-sanitize: build-asan/CMakeCache.txt
	cmake --build build-asan -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j $(JOBS)

build-bench/CMakeCache.txt:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTALVEN_BOUNDS=OFF -DTALVEN_TESTS=OFF -DTALVEN_BENCH=ON

bench: build-bench/CMakeCache.txt
	cmake --build build-bench -j $(JOBS)

build-fuzz/CMakeCache.txt:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTALVEN_TESTS=OFF -DTALVEN_FUZZ=ON

fuzz: build-fuzz/CMakeCache.txt
	cmake --build build-fuzz -j $(JOBS) --target fuzz_session

FUZZ_SECONDS ?= 600
fuzz-run: fuzz
	mkdir -p build-fuzz/corpus build-fuzz/artifacts
	ASAN_OPTIONS=detect_leaks=0 $(CURDIR)/build-fuzz/fuzz_session -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	  -rss_limit_mb=2048 -artifact_prefix=$(CURDIR)/build-fuzz/artifacts/ \
	  $(CURDIR)/build-fuzz/corpus $(CURDIR)/tests/fuzz/corpus

clean:
	rm -rf build build-asan build-bench build-fuzz
