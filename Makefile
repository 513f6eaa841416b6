# The whole set-up: `make run` and `make test` install what is missing, build,
# and then run or test.
BUILD   ?= build
JOBS    ?= $(shell nproc)
WERROR  := $(if $(CI),ON,OFF)
# The sanitizer build: clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzz targets as libFuzzer programs.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1

.PHONY: all deps configure build test run run-window bench fuzz fuzz-configure test-sanitize format clean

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

$(FUZZ_BUILD)/CMakeCache.txt: | deps
	@command -v clang++ >/dev/null || { echo "clang++ is needed (scripts/install-deps installs it)" >&2; exit 1; }
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DHALVO_SANITIZE=ON -DHALVO_BUILD_BENCH=OFF

fuzz-configure: $(FUZZ_BUILD)/CMakeCache.txt

# Every fuzz target for FUZZ_SECONDS, FUZZ_JOBS at a time.
fuzz: deps fuzz-configure
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_targets
	scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The whole suite under the sanitizers, but for what a build with the
# sanitizers cannot pass: the xterm and kitty tests' pictures are compared
# before a boot slowed by the sanitizers has drawn them.
SANITIZE_SKIP := Terminals/RealTerminal\.
test-sanitize: deps fuzz-configure
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0 \
	  ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j$(JOBS) -E '$(SANITIZE_SKIP)'

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
