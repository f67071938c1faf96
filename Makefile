# Two entry points: `make run` builds the optimised program and starts it,
# `make test` builds the sanitised test configuration and runs every test.

BUILD        := build
TEST_BUILD   := build-test
STRICT_BUILD := build-strict
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# command -> Debian package that provides it
TOOLS    := cmake:cmake g++:g++ tmux:tmux clang++:clang clang-format:clang-format clang-tidy:clang-tidy
# file (a shell pattern) -> Debian package that provides it
FILES    := /usr/include/gtest/gtest.h:libgtest-dev /usr/include/gmock/gmock.h:libgmock-dev \
            /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev
FUZZ_SECONDS ?= 20
# The test builds (sanitised, strict, fuzz) treat every warning as an error
# (ON once the tree builds clean).
WARNINGS_AS_ERRORS := OFF
# Every C++ file of the repository, for the format check and clang-tidy.
CXX_FILES = $(shell find src tests fuzz bench -name '*.[ch]pp')

.PHONY: run test spooler-deps strict format format-check tidy fuzz deps clean

deps:
	@missing=""; \
	for pair in $(TOOLS); do \
	  command -v $${pair%%:*} >/dev/null 2>&1 || missing="$$missing $${pair##*:}"; \
	done; \
	for pair in $(FILES); do \
	  ls $${pair%%:*} >/dev/null 2>&1 || missing="$$missing $${pair##*:}"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "missing Debian packages:$$missing"; \
	    echo "install them with: sudo apt-get install$$missing"; \
	    exit 1; \
	  fi; \
	fi

# The print spooler the spooler tests start a private copy of: installed
# when `make test` runs as root; without it those tests skip and say so.
SPOOLER_FILES := /usr/sbin/cupsd:cups /usr/bin/lp:cups-client /usr/lib/cups/filter/texttopdf:cups-filters

spooler-deps:
	@missing=""; \
	for pair in $(SPOOLER_FILES); do \
	  [ -e $${pair%%:*} ] || missing="$$missing $${pair##*:}"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing for the spooler tests:$$missing"; \
	    { apt-get -o DPkg::Lock::Timeout=600 update -qq && \
	      DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq $$missing; } || \
	      echo "not installed:$$missing; the spooler tests will skip"; \
	  else \
	    echo "the spooler tests will skip without:$$missing (sudo apt-get install$$missing)"; \
	  fi; \
	fi

run: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) --target zolt -j $(JOBS)
	@./$(BUILD)/zolt

test: deps spooler-deps format-check
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=ON -DZOLT_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory strict
	JOBS=$(JOBS) ZOLT_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) fuzz/run.sh $(FUZZ_SECONDS)

# Everything compiled once more by clang++, its warnings as errors too.
strict: deps
	cmake -S . -B $(STRICT_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DZOLT_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS)
	cmake --build $(STRICT_BUILD) -j $(JOBS)

# Fails on any difference from .clang-format; `make format` applies it.
format-check: deps
	@echo "clang-format --dry-run --Werror: $(words $(CXX_FILES)) files"
	@clang-format --dry-run --Werror $(CXX_FILES)

format: deps
	clang-format -i $(CXX_FILES)

# Not part of `make test`: clang-tidy's findings (.clang-tidy) on every file
# of the main build, with the strict build's compile commands.
tidy: deps
	cmake -S . -B $(STRICT_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DZOLT_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) >/dev/null
	run-clang-tidy -quiet -j $(JOBS) -p $(STRICT_BUILD) '$(CURDIR)/(src|tests)/'

# The fuzz targets alone, for longer: make fuzz FUZZ_SECONDS=600
fuzz: deps
	JOBS=$(JOBS) ZOLT_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) fuzz/run.sh $(FUZZ_SECONDS)

# Not part of `make test`: measures the optimised program (bench/run.sh).
.PHONY: bench
bench: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) --target zolt -j $(JOBS)
	@bench/run.sh $(BUILD)/zolt

# Every build folder: build/ and each build-*/ (the fuzz build among them).
clean:
	rm -rf $(BUILD) build-*/
