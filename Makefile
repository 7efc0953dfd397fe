# Thin wrapper around CMake.  `make run` builds and starts qzgui, `make test`
# builds and runs every test.  Both install missing Debian packages first.

SHELL       := /bin/bash
JOBS        ?= $(shell nproc)
BUILD       ?= build
# Looked up when a recipe runs (after `deps`), not when the Makefile is read,
# so that a first run on a fresh machine already uses what `deps` installed.
GENERATOR    = $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
LAUNCHER     = $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# $(call configure,<build dir>,<cmake options>): the generator is only chosen
# for a new build dir; an existing one keeps the generator it was made with.
configure = cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,-G "$(GENERATOR)") $(LAUNCHER) $(2)

# Paths below the checkout are hashed relative to it, so that separate
# checkouts of the tree share compiled objects.
export CCACHE_BASEDIR := $(CURDIR)
# The GUI layers compile against precompiled toolkit headers; ccache caches
# such compiles only when told that the header's build time and macros do
# not change what a source makes of it.
export CCACHE_SLOPPINESS := pch_defines,time_macros

# Debian packages the build and the tests need: the compilers and build tools,
# GoogleTest (its CMake package also names GoogleMock's libraries) and Google
# Benchmark, clang with its sanitizer runtimes for the fuzz targets, lld
# (links the test programs in about half the time),
# pkg-config (finds GTK and GLib, and Debian's libraries for the optional
# comparisons), python3 for the test that reruns the XML table generator,
# wxWidgets 3.2 for GTK3 (the GUI) with GTK 3's development files (the file
# choosers are read through GTK's own interface: libgtk-3-dev), and the
# virtual X server the GUI tests run on (xvfb; xauth for
# those who run the program under xvfb-run), and a window manager for the
# test of the main window's first show, which only a window manager brings
# out (openbox; x11-utils for xprop, which tells when it is up), and the
# libraries that copy a file's access control list and extended attributes
# to the file that replaces it (libacl1-dev, libattr1-dev).
PACKAGES := build-essential cmake ninja-build ccache pkg-config \
            libgtest-dev libgmock-dev libbenchmark-dev libxml2-dev libpcre2-dev libabsl-dev libglib2.0-dev \
            clang-14 libclang-rt-14-dev lld \
            python3 \
            libwxgtk3.2-dev libgtk-3-dev xvfb xauth openbox x11-utils \
            libacl1-dev libattr1-dev

# The test builds keep line tables only: sanitizer and failure reports still
# name file and line, and compiling and linking take much less time than
# with full debug information.
TEST_DEBUG_INFO := -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
                   "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
                   "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"

.PHONY: all deps build run test test-asan test-pool test-fuzz bench clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' "$$p" 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi; \
	  $$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	  $$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi

# Release build of the program.
build: deps
	$(call configure,$(BUILD)/release,-DCMAKE_BUILD_TYPE=RelWithDebInfo)
	cmake --build $(BUILD)/release -j $(JOBS) --target qzgui

# ARGS holds the program's arguments: make run ARGS="project.qzp".
run: build
	$(BUILD)/release/app/qzgui $(ARGS)

# The whole suite under AddressSanitizer and UBSan with the allocator passing
# every request to the system heap, then the allocator's own tests with pooling
# on with the benchmarks' short runs, then each fuzz target for a bounded
# time.  Each part also runs alone and installs what it needs first.  The GUI
# tests run in the first part, all on one virtual display that CTest starts
# for them; screenshots they take land in $(BUILD)/artifacts.  The fuzz part
# builds no GUI code and is unoptimised, with the library's assertions on:
# clang takes a quarter of the time to build it so, and the short runs
# exist to try the seeds and their first mutations, not to search for long
# (for that, configure a build of the fuzz targets with -O2 and run them
# with a larger -max_total_time).  The pooled part names QZ_LLD=ON so that a
# build dir configured without lld before links with it again.
test: deps test-asan test-pool test-fuzz

test-asan: deps
	$(call configure,$(BUILD)/asan,-DCMAKE_BUILD_TYPE=Debug $(TEST_DEBUG_INFO) -DQZ_SANITIZE=ON -DQZ_ALLOC_PASSTHROUGH=ON -DQZ_ARTIFACTS_DIR=$(CURDIR)/$(BUILD)/artifacts)
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ctest --output-on-failure -j $(JOBS) -LE bench

test-pool: deps
	$(call configure,$(BUILD)/pool,-DCMAKE_BUILD_TYPE=RelWithDebInfo $(TEST_DEBUG_INFO) -DQZ_SANITIZE=OFF -DQZ_ALLOC_PASSTHROUGH=OFF -DQZ_LLD=ON)
	cmake --build $(BUILD)/pool -j $(JOBS) --target qz_pool
	cd $(BUILD)/pool && ctest --output-on-failure -j $(JOBS) -L "pooled|bench"

test-fuzz: deps
	@if ! ls fuzz/*.cpp >/dev/null 2>&1; then echo "No fuzz targets yet."; exit 0; fi; \
	CC=clang-14 CXX=clang++-14 $(call configure,$(BUILD)/fuzz,-DCMAKE_BUILD_TYPE=Debug $(TEST_DEBUG_INFO) -DQZ_FUZZ=ON -DQZ_ALLOC_PASSTHROUGH=ON) && \
	cmake --build $(BUILD)/fuzz -j $(JOBS) && \
	cd $(BUILD)/fuzz && ctest --output-on-failure -j $(JOBS) -L fuzz

bench: deps
	$(call configure,$(BUILD)/pool,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=OFF -DQZ_ALLOC_PASSTHROUGH=OFF -DQZ_LLD=ON)
	cmake --build $(BUILD)/pool -j $(JOBS) --target qz_pool
	for b in $(BUILD)/pool/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD)
