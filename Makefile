# The two everyday commands: `make run` installs what the machine lacks
# (.ci/setup), builds the optimised program in build-run/ (Release, no array
# bound checks, no test framework) and starts it; `make test` builds the
# checked programs (array bound checks on) in build/ and runs every test.
# `make install` puts the optimised program into $(PREFIX)/bin and its
# documents into $(PREFIX)/share/doc/talven (PREFIX is /usr/local unless
# given).  `make test-sanitize` repeats the tests under
# AddressSanitizer and UndefinedBehaviorSanitizer; `make bench` builds the
# benchmarks (they are not run by `make test`).  `make fuzz` builds the
# libFuzzer targets with clang (build-fuzz/fuzz_session, the dialogue, and
# build-fuzz/fuzz_analyze, the command line, and build-fuzz/fuzz_tables, the
# table routes of analyze, convert and mrmc); `make python` builds the
# Python module (import talven) into build-run/python, and `make install`
# installs it too, for the system's /usr/bin/python3; `make fuzz-run` runs
# FUZZ_TARGET (fuzz_session unless given) for FUZZ_SECONDS on a scratch copy
# of its corpus (tests/fuzz/tables_corpus/ for fuzz_tables,
# tests/fuzz/corpus/ for the others; one job).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup-run setup-test setup-bench setup-fuzz setup-python build build-run run python install test test-sanitize bench fuzz fuzz-run clean

all: build

setup-run:
	@bash .ci/setup run
setup-test:
	@bash .ci/setup test
setup-bench:
	@bash .ci/setup bench
setup-fuzz:
	@bash .ci/setup fuzz
setup-python:
	@bash .ci/setup python

build-run/CMakeCache.txt: | setup-run
	cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DTALVEN_BOUNDS=OFF -DTALVEN_TESTS=OFF

build-run: setup-run build-run/CMakeCache.txt
	cmake --build build-run -j $(JOBS) --target talven

run: build-run
	@./build-run/talven

# The Python module, optimised, in build-run/python/talven: importable with
# PYTHONPATH=build-run/python.
python: setup-python build-run/CMakeCache.txt
	cmake -S . -B build-run -DTALVEN_PYTHON=ON >/dev/null
	cmake --build build-run -j $(JOBS) --target talven talven_python

# The optimised program into $(PREFIX)/bin, the documents into
# $(PREFIX)/share/doc/talven and the Python module into
# $(PREFIX)/lib/python3.X/dist-packages (on the system Python's path for
# /usr/local), as root for /usr/local, or PREFIX=$$HOME/.local; DESTDIR
# stages them for a package.
PREFIX ?= /usr/local
install: build-run python
	cmake --install build-run --prefix "$(PREFIX)"

build/CMakeCache.txt: | setup-test
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEN_BOUNDS=ON -DTALVEN_TESTS=ON

build: setup-test build/CMakeCache.txt
	cmake --build build -j $(JOBS)

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

build-asan/CMakeCache.txt: | setup-test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTALVEN_SANITIZE=ON

test-sanitize: setup-test build-asan/CMakeCache.txt
	cmake --build build-asan -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

build-bench/CMakeCache.txt: | setup-bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTALVEN_BOUNDS=OFF -DTALVEN_TESTS=OFF -DTALVEN_BENCH=ON

bench: setup-bench build-bench/CMakeCache.txt
	cmake --build build-bench -j $(JOBS)

build-fuzz/CMakeCache.txt: | setup-fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTALVEN_TESTS=OFF -DTALVEN_FUZZ=ON

fuzz: setup-fuzz build-fuzz/CMakeCache.txt
	cmake --build build-fuzz -j $(JOBS) --target fuzz_session fuzz_analyze fuzz_tables

FUZZ_SECONDS ?= 600
FUZZ_TARGET ?= fuzz_session
fuzz-run: fuzz
	mkdir -p build-fuzz/corpus build-fuzz/artifacts
	ASAN_OPTIONS=detect_leaks=0 $(CURDIR)/build-fuzz/$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) -timeout=60 \
	  -rss_limit_mb=2048 -artifact_prefix=$(CURDIR)/build-fuzz/artifacts/ \
	  $(CURDIR)/build-fuzz/corpus $(CURDIR)/tests/fuzz/$(if $(filter fuzz_tables,$(FUZZ_TARGET)),tables_corpus,corpus)

clean:
	rm -rf build build-run build-asan build-bench build-fuzz
