# The two commands for a newcomer: `make run` and `make test`.
# Both install what is missing (Debian packages), then build with CMake.
# `make install` / `make uninstall` take PREFIX (default /usr/local) and DESTDIR;
# they are thin calls of the CMake install rules (cmake/install.cmake) and
# never install Debian packages. `make deb` builds the Debian package into DEBDIR.
BUILD  ?= build
JOBS   ?= $(shell nproc)
CMAKE_FLAGS ?=
export JOBS CMAKE_FLAGS

PREFIX ?= /usr/local
DESTDIR ?=
DEBDIR ?= .

.PHONY: all deps test-deps build run test check bench install uninstall deb clean windows web web-run pictures

all: build

deps:
	@tools/install-deps.sh run

test-deps:
	@tools/install-deps.sh test

build: deps
	@tools/build.sh $(BUILD)

run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "zenthor needs a graphical session (neither X11 DISPLAY nor WAYLAND_DISPLAY is set). To try it without one, as the README shows:" >&2; \
	  echo "  Xvfb :99 -screen 0 1280x1024x24 -nolisten tcp & DISPLAY=:99 openbox & DISPLAY=:99 make run" >&2; \
	  exit 1; fi
	@$(MAKE) --no-print-directory deps
	@tools/build.sh $(BUILD) zenthor
	@$(BUILD)/zenthor

# Everything: the suite, then the suite again under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer, then a short fuzz run.
test: test-deps
	@tools/run-tests.sh

# The inner loop: build, then the unit and integration tests and the format
# check only; one line when they pass, the output of those that failed otherwise.
check: test-deps
	@tools/check.sh $(BUILD)

# The native Windows executable, cross-compiled: build-win/zenthor.exe.
windows:
	@tools/install-deps.sh windows
	@[ -f build-win/CMakeCache.txt ] || \
	  cmake -S . -B build-win --toolchain tools/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@CMAKE_FLAGS= tools/build.sh build-win

# The page: build/web/site, the program in WebAssembly (static files only).
web:
	@tools/install-deps.sh web
	@tools/build-web.sh $(BUILD)/web

# The page served on this machine, cross-origin isolated; prints its address.
web-run: web
	@tools/serve-web $(BUILD)/web/site

bench: build
	@$(BUILD)/tests/benchmarks

# The CMake install rules, with the program stripped. The file list that
# uninstall takes away is written by every configure.
install:
	@tools/build.sh $(BUILD) zenthor
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip >/dev/null

uninstall:
	@[ -f $(BUILD)/install-files.txt ] || cmake -S . -B $(BUILD) >/dev/null
	@cmake -DFILES=$(BUILD)/install-files.txt -DPREFIX="$(PREFIX)" -DDESTDIR="$(DESTDIR)" -P cmake/uninstall.cmake

# The Debian package, built by dpkg-buildpackage in a copy of the source.
deb:
	@tools/install-deps.sh package
	@tools/make-deb.sh "$(DEBDIR)"

# The README's animations in docs/pictures, recorded by zenthor-record.
pictures: build
	@tools/make-pictures.sh $(BUILD)/record/zenthor-record

clean:
	rm -rf build build-asan build-tsan build-fuzz build-win
