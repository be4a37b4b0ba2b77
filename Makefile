# The two everyday commands: `make run` starts the program, `make test` builds
# and runs every test.  `make test-sanitize` repeats the tests under
# AddressSanitizer and UndefinedBehaviorSanitizer; `make bench` builds the
# benchmarks (they are not run by `make test`).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-sanitize bench clean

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
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j $(JOBS)

build-bench/CMakeCache.txt:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTALVEN_BOUNDS=OFF -DTALVEN_TESTS=OFF -DTALVEN_BENCH=ON

bench: build-bench/CMakeCache.txt
	cmake --build build-bench -j $(JOBS)

clean:
	rm -rf build build-asan build-bench
