# Two entry points: `make run` builds the optimised program and starts it,
# `make test` builds the sanitised test configuration and runs every test.

BUILD      := build
TEST_BUILD := build-test
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# command -> Debian package that provides it
TOOLS    := cmake:cmake g++:g++ tmux:tmux clang++:clang
# file (a shell pattern) -> Debian package that provides it
FILES    := /usr/include/gtest/gtest.h:libgtest-dev /usr/include/gmock/gmock.h:libgmock-dev \
            /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev
FUZZ_SECONDS ?= 20

.PHONY: run test fuzz deps clean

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

run: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) --target zolt -j $(JOBS)
	@./$(BUILD)/zolt

test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)
	fuzz/run.sh $(FUZZ_SECONDS)

# The fuzz targets alone, for longer: make fuzz FUZZ_SECONDS=600
fuzz: deps
	fuzz/run.sh $(FUZZ_SECONDS)

# Not part of `make test`: measures the optimised program (bench/run.sh).
.PHONY: bench
bench: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) --target zolt -j $(JOBS)
	@bench/run.sh $(BUILD)/zolt

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
