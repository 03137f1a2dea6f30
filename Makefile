# The two commands for a newcomer: `make run` and `make test`.
# Both install what is missing (Debian packages), then build with CMake.
# `make install` / `make uninstall` take PREFIX (default /usr/local) and DESTDIR.
BUILD  ?= build
JOBS   ?= $(shell nproc)
CMAKE_FLAGS ?=
export JOBS CMAKE_FLAGS

PREFIX ?= /usr/local
DESTDIR ?=
bindir  = $(PREFIX)/bin
datadir = $(PREFIX)/share
mandir  = $(datadir)/man

.PHONY: all deps test-deps build run test bench install uninstall clean windows web web-run pictures

all: build

deps:
	@tools/install-deps.sh run

test-deps:
	@tools/install-deps.sh test

build: deps
	@tools/build.sh $(BUILD)

run:
	@if [ -z "$$DISPLAY" ]; then \
	  echo "zenthor needs a graphical session (X11 DISPLAY is not set); to try it headless: Xvfb :99 -screen 0 1920x1080x24 & DISPLAY=:99 make run" >&2; \
	  exit 1; fi
	@$(MAKE) --no-print-directory deps
	@tools/build.sh $(BUILD) zenthor
	@$(BUILD)/zenthor

# Everything: the suite, then the suite again under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer, then a short fuzz run.
test: test-deps
	@tools/run-tests.sh

# The native Windows executable, cross-compiled: build-win/zenthor.exe.
windows:
	@tools/install-deps.sh windows
	@cmake -S . -B build-win --toolchain tools/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@MAKEFLAGS= cmake --build build-win -j $(JOBS)

# The page: build/web/site, the program in WebAssembly (static files only).
web:
	@tools/install-deps.sh web
	@tools/build-web.sh $(BUILD)/web

# The page served on this machine, cross-origin isolated; prints its address.
web-run: web
	@tools/serve-web $(BUILD)/web/site

bench: build
	@$(BUILD)/tests/benchmarks

# What make install puts where, beside the program in $(bindir): source, destination.
INSTALL_DATA = \
  data/zenthor.desktop:$(datadir)/applications/zenthor.desktop \
  data/cz.zenthor.zenthor.metainfo.xml:$(datadir)/metainfo/cz.zenthor.zenthor.metainfo.xml \
  data/icons/hicolor/16x16/apps/zenthor.png:$(datadir)/icons/hicolor/16x16/apps/zenthor.png \
  data/icons/hicolor/32x32/apps/zenthor.png:$(datadir)/icons/hicolor/32x32/apps/zenthor.png \
  data/icons/hicolor/48x48/apps/zenthor.png:$(datadir)/icons/hicolor/48x48/apps/zenthor.png \
  data/zenthor.6:$(mandir)/man6/zenthor.6

install: deps
	@tools/build.sh $(BUILD) zenthor
	@install -D -m 755 $(BUILD)/zenthor "$(DESTDIR)$(bindir)/zenthor"
	@for pair in $(INSTALL_DATA); do \
	  install -D -m 644 "$${pair%%:*}" "$(DESTDIR)$${pair#*:}" || exit 1; done

uninstall:
	@rm -f "$(DESTDIR)$(bindir)/zenthor"
	@for pair in $(INSTALL_DATA); do rm -f "$(DESTDIR)$${pair#*:}"; done

# The README's animations in docs/pictures, recorded by zenthor-record.
pictures: build
	@tools/make-pictures.sh $(BUILD)/record/zenthor-record

clean:
	rm -rf build build-asan build-tsan build-fuzz build-win
