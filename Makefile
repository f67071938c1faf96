# zolt's build as Linux users know it:
#   make [all]        the optimised program, build/zolt
#   make run          build it and start it
#   make install      install it (PREFIX=/usr/local, DESTDIR for a staging root)
#   make uninstall    remove what the last make install installed (as CMake's
#                     install manifest, build/install_manifest.txt, lists it)
#   make deb          the Debian package, build-deb/zolt_VERSION-1_ARCH.deb
#   make dist         a source release of the committed sources, zolt-VERSION.tar.gz
#   make test         build the sanitised test configuration and run every test,
#                     check the format, build once more with clang++ and run
#                     its tests, and run clang-tidy
#   make check        the same as make test
#   make format       format every C++ file by .clang-format
#   make tidy         clang-tidy's findings (.clang-tidy) on src, tests, fuzz
#                     and bench; fails on any
#   make fuzz         the fuzz targets alone, for longer: make fuzz FUZZ_SECONDS=600
#   make bench        measure the optimised program
#   make clean        remove every build directory (build/ and build-*/)
# Each target first checks for what it needs (scripts/check-deps.sh).

SHELL        := bash
MAKEFLAGS    += --no-print-directory
BUILD        := build
TEST_BUILD   := build-test
DEB_BUILD    := build-deb
STRICT_BUILD := build-strict
FUZZ_BUILD   := build-fuzz
PREFIX       ?= /usr/local
DESTDIR      ?=
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 20
RESULTS      := $(TEST_BUILD)/results
# The test builds (sanitised, strict, fuzz) treat every warning as an error.
WARNINGS_AS_ERRORS := ON
# Every C++ file of the repository, for the format check and clang-tidy.
CXX_FILES = $(shell find src tests fuzz bench -name '*.[ch]pp')

# What each target needs. command -> Debian package that provides it (c++ is
# any C++ compiler), and file (a shell pattern) -> Debian package.
BUILD_TOOLS := cmake:cmake c++:g++
TEST_TOOLS  := $(BUILD_TOOLS) g++:g++ tmux:tmux clang++:clang clang-format:clang-format \
               clang-tidy:clang-tidy groff:groff-base dpkg-deb:dpkg lintian:lintian strip:binutils
TEST_FILES  := /usr/include/gtest/gtest.h:libgtest-dev /usr/include/gmock/gmock.h:libgmock-dev \
               /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-dev
DEB_TOOLS   := $(BUILD_TOOLS) dpkg-deb:dpkg strip:binutils

# A build that shows the compiler's warnings and errors, not its progress nor
# the status lines of cmake's own re-run when CMakeLists.txt changed.
QUIET_BUILD = cmake --build $(1) --target $(2) -j $(JOBS) 2>&1 \
  | { grep -v -E '^\[ *[0-9]+%\] |^Consolidate compiler generated dependencies|^-- ' || true; }; \
  exit $${PIPESTATUS[0]}
# The optimised program's configuration in folder $(1) for prefix $(2): no
# tests, so a compiler and cmake do. Only a new folder or another prefix runs
# cmake's configure (the build itself follows changes of CMakeLists.txt), so
# `make` with nothing to do is quick and `sudo make install` rewrites nothing.
CONFIGURE_RELEASE = grep -qsx 'CMAKE_INSTALL_PREFIX:PATH=$(2)' $(1)/CMakeCache.txt \
  && grep -qsx 'ZOLT_TESTS:BOOL=OFF' $(1)/CMakeCache.txt \
  || cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=Release -DZOLT_TESTS=OFF -DCMAKE_RULE_MESSAGES=OFF \
       -DCMAKE_INSTALL_PREFIX=$(2) >/dev/null

# The clang++ build that make strict builds and make tidy reads.
CONFIGURE_STRICT = cmake -S . -B $(STRICT_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DZOLT_TESTS=ON -DZOLT_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) -DCMAKE_RULE_MESSAGES=OFF >/dev/null

.PHONY: all run install uninstall deb dist test check strict format format-check tidy fuzz bench clean \
        build-deps test-deps deps spooler-deps xterm-deps

all: build-deps
	@$(call CONFIGURE_RELEASE,$(BUILD),$(PREFIX))
	@$(call QUIET_BUILD,$(BUILD),zolt)

run: all
	@./$(BUILD)/zolt

install: all
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" >/dev/null
	@echo "installed zolt in $(DESTDIR)$(PREFIX)"

# What the last install from $(BUILD) put under $(DESTDIR)$(PREFIX), as its
# manifest lists it (scripts/uninstall.sh).
uninstall:
	@scripts/uninstall.sh $(BUILD)/install_manifest.txt "$(DESTDIR)" "$(PREFIX)"

deb: build-deps
	@scripts/check-deps.sh "$(DEB_TOOLS)"
	@$(call CONFIGURE_RELEASE,$(DEB_BUILD),/usr)
	@$(call QUIET_BUILD,$(DEB_BUILD),zolt)
	@scripts/build-deb.sh $(DEB_BUILD)

# From the committed sources alone (scripts/dist.sh), whatever else the
# working tree holds.
dist:
	@scripts/check-deps.sh "git:git"
	@scripts/dist.sh

# Every step runs and counts; the last line adds them up.
test: test-deps spooler-deps xterm-deps
	@rm -rf $(RESULTS)
	@scripts/test-step.sh $(RESULTS) format $(MAKE) format-check
	@cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=ON -DZOLT_TESTS=ON \
	  -DZOLT_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) -DCMAKE_RULE_MESSAGES=OFF >/dev/null
	@$(call QUIET_BUILD,$(TEST_BUILD),all)
	@scripts/test-step.sh $(RESULTS) ctest scripts/run-ctest.sh $(TEST_BUILD) $(RESULTS) $(JOBS)
	@scripts/test-step.sh $(RESULTS) strict $(MAKE) strict
	@scripts/test-step.sh $(RESULTS) tidy $(MAKE) tidy
	@JOBS=$(JOBS) ZOLT_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) \
	  scripts/test-step.sh $(RESULTS) fuzz fuzz/run.sh $(FUZZ_SECONDS)
	@scripts/test-summary.sh $(RESULTS)

check: test

# Everything compiled once more by clang++, its warnings as errors too, and
# its tests run (all but the package tests, which build with the default
# compiler), so that a difference between the compilers shows.
strict: test-deps
	@$(CONFIGURE_STRICT)
	@$(call QUIET_BUILD,$(STRICT_BUILD),all)
	@echo "strict: everything built with clang++; its tests:"
	@scripts/run-ctest.sh $(STRICT_BUILD) $(STRICT_BUILD)/results $(JOBS) -LE package

# Fails on any difference from .clang-format; `make format` applies it.
format-check: test-deps
	@clang-format --dry-run --Werror $(CXX_FILES)
	@echo "format: $(words $(CXX_FILES)) C++ files as .clang-format has them"

format: test-deps
	@clang-format -i $(CXX_FILES)

# clang-tidy's findings (.clang-tidy) on every C++ file of src, tests, fuzz
# and bench, with the compile commands of the strict build and of the fuzz
# build (configured as fuzz/run.sh has it); any finding fails, and so does a
# file neither build compiles (scripts/run-tidy.sh).
tidy: test-deps
	@$(CONFIGURE_STRICT)
	@cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DZOLT_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) >/dev/null
	@scripts/run-tidy.sh $(STRICT_BUILD) $(FUZZ_BUILD) $(JOBS)

# The fuzz targets alone, for longer: make fuzz FUZZ_SECONDS=600
fuzz: test-deps
	@JOBS=$(JOBS) ZOLT_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) fuzz/run.sh $(FUZZ_SECONDS)

# Not part of `make test`: measures the optimised program (bench/run.sh).
bench: all
	@bench/run.sh $(BUILD)/zolt

# Every build folder: build/ and each build-*/ (the fuzz build among them).
clean:
	rm -rf $(BUILD) build-*/

build-deps:
	@scripts/check-deps.sh "$(BUILD_TOOLS)"

test-deps:
	@scripts/check-deps.sh "$(TEST_TOOLS)" "$(TEST_FILES)"

deps: test-deps

# The print spooler the spooler tests start a private copy of, and poppler's
# pdftotext that measures the pages it prints: installed when `make test`
# runs as root; without them those tests skip and say so.
SPOOLER_FILES := /usr/sbin/cupsd:cups /usr/bin/lp:cups-client /usr/lib/cups/filter/texttopdf:cups-filters \
                 /usr/bin/pdftotext:poppler-utils

spooler-deps:
	@scripts/check-deps.sh --optional spooler --recommends "" "$(SPOOLER_FILES)"

# The real terminal emulators (xterm, urxvt, st, mlterm) on a private virtual
# display that the key tests drive: installed when `make test` runs as root;
# without one, its tests skip and say so. xfonts-base holds the default font
# of xterm and urxvt.
XTERM_FILES := /usr/bin/Xvfb:xvfb /usr/bin/xterm:xterm /usr/bin/xdotool:xdotool \
               /usr/share/fonts/X11/misc/fonts.alias:xfonts-base /usr/bin/urxvt:rxvt-unicode \
               /usr/bin/stterm:stterm /usr/bin/mlterm:mlterm

xterm-deps:
	@scripts/check-deps.sh --optional "terminal emulator" "" "$(XTERM_FILES)"
