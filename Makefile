# The two commands of the README: `make run` and `make test`. Both first bring the machine up to
# date (tools/setup.sh), then build the interface and the host. Each step runs again only when
# its inputs changed, so a change to the C++ code alone goes straight to the host build.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= 2
# Runs a command with the Node.js that tools/setup.sh chose first on the PATH.
WITH_NODE = PATH="$$(cat $(CURDIR)/.tools-node-path):$$PATH"

# The set-up runs again when the package list, a lock file or the script itself changed, or when
# something it made has gone missing.
SETUP_DONE := $(BUILD)/.setup-done
SETUP_INPUTS := tools/setup.sh tools/debian-packages.txt $(wildcard ui/package-lock.json tests/e2e/package-lock.json)
SETUP_GONE := $(if $(wildcard .tools-node-path),,gone) \
    $(foreach dir,ui tests/e2e,$(if $(wildcard $(dir)/package-lock.json),$(if $(wildcard $(dir)/node_modules/.fv-lock),,gone)))

# The interface is built again when any of its files changed.
UI_DIST := ui/dist/index.html
UI_SOURCES := $(shell find ui \( -path ui/node_modules -o -path ui/dist -o -path ui/coverage \) -prune -o -type f -print)

.PHONY: all setup ui build run test bench package package-test clean always

all: build

setup: $(SETUP_DONE)

$(SETUP_DONE): $(SETUP_INPUTS) $(if $(strip $(SETUP_GONE)),always)
	@tools/setup.sh
	@mkdir -p $(@D) && touch $@

ui: $(UI_DIST)

$(UI_DIST): $(UI_SOURCES) | $(SETUP_DONE)
	@if [ -f ui/package.json ]; then cd ui && $(WITH_NODE) npm run --silent build && touch dist/index.html; fi

build: $(if $(wildcard ui/package.json),$(UI_DIST),$(SETUP_DONE))
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

run: build
	./$(BUILD)/folvane-docs

test: build
	@$(WITH_NODE) tools/test-all.sh $(BUILD)

bench: build
	@$(WITH_NODE) bench/run.sh $(BUILD)

# The Debian package, from the same install rules as `cmake --install`.
package: build
	@cd $(BUILD) && cpack -G DEB

# Installs that package into a clean Debian 12 root and runs it there; takes minutes, so `make test`
# leaves it out and only checks the package itself.
package-test: package
	@packaging/package-test.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-fuzz ui/dist
