# The whole set-up: `make run` and `make test` install what is missing, build,
# and then run or test.
BUILD   ?= build
JOBS    ?= $(shell nproc)
WERROR  := $(if $(CI),ON,OFF)

.PHONY: all deps configure build test run run-window bench format clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DHALVO_WERROR=$(WERROR)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

run: build
	scripts/make-root halvo-root
	cd halvo-root && ./BIN/HALVO

run-window: build
	scripts/make-root halvo-root
	cd halvo-root && ./BIN/HALVO --window

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b || exit 1; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
