# The two commands of the README: `make run` and `make test`. Both first bring the machine up to
# date (tools/setup.sh), then build the interface and the host.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= 2
NODE_ENV = PATH="$$(cat $(CURDIR)/.tools-node-path):$$PATH"

.PHONY: all setup ui build run test bench clean

all: build

setup:
	@tools/setup.sh

ui: setup
	@if [ -f ui/package.json ]; then cd ui && $(NODE_ENV) npm run --silent build; fi

build: ui
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

run: build
	./$(BUILD)/folvane-docs

test: build
	@$(NODE_ENV) tools/test-all.sh $(BUILD)

bench: build
	@$(NODE_ENV) bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-fuzz ui/dist
