# The two commands for a newcomer: `make run` and `make test`.
# Both install what is missing (Debian packages), then build with CMake.
BUILD  ?= build
JOBS   ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps test-deps build run test bench pictures clean

all: build

deps:
	@tools/install-deps.sh run

test-deps:
	@tools/install-deps.sh test

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@MAKEFLAGS= cmake --build $(BUILD) -j $(JOBS)

run:
	@if [ -z "$$DISPLAY" ]; then \
	  echo "zenthor needs a graphical session (X11 DISPLAY is not set); to try it headless: Xvfb :99 -screen 0 1920x1080x24 & DISPLAY=:99 make run" >&2; \
	  exit 1; fi
	@$(MAKE) --no-print-directory deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@MAKEFLAGS= cmake --build $(BUILD) -j $(JOBS) --target zenthor
	@$(BUILD)/zenthor

# Everything: the suite, then the suite again under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer, then a short fuzz run.
test: test-deps
	@tools/run-tests.sh

bench: build
	@$(BUILD)/tests/benchmarks

# The README's animations in docs/pictures, recorded by zenthor-record.
pictures: build
	@tools/make-pictures.sh $(BUILD)/record/zenthor-record

clean:
	rm -rf build build-asan build-tsan build-fuzz
