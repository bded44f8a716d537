# The two everyday commands: `make run` and `make test`. Each installs what it is missing first:
# `make run` only what the build and the program need, `make test` what the tests use as well.
JOBS ?= $(shell nproc)
# A packager's build: the plain Release configuration, no preset and no options, tests included.
RELEASE_DIR := build/release

.PHONY: deps deps-run deps-test deps-fuzz deps-bench build run test test-sanitize fuzz bench \
	package clean test-trees dev-tree release-tree

deps-run deps-test deps-fuzz deps-bench:
	@scripts/install-deps.sh $(@:deps-%=%)

deps: deps-run

build: deps-run
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

run: deps-run
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS) --target quillmere
	build/dev/src/quillmere

# The tests run JOBS at a time; a test that still needs to build (the packager's build when it
# is out of date) takes JOBS slots.
run_tests = CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) ctest --preset $(1) -j $(JOBS) \
	|| { scripts/show-test-failures.sh build/$(1); exit 1; }

# The dev build and the packager's build side by side, sharing the JOBS slots; then every test.
test: deps-test
	cmake --preset dev
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release
	+$(MAKE) --no-print-directory -j $(JOBS) test-trees
	$(call run_tests,dev)

test-trees: dev-tree release-tree

# Builds one configured tree: a Makefile tree under this make's job slots, another generator's
# with JOBS of its own.
build_tree = if [ -f $(1)/Makefile ]; then $(MAKE) --no-print-directory -C $(1) all; \
	else cmake --build $(1) -j $(JOBS); fi

dev-tree:
	+$(call build_tree,build/dev)

release-tree:
	+$(call build_tree,$(RELEASE_DIR))

test-sanitize: deps-test
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	$(call run_tests,sanitize)

fuzz: deps-fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target record_file_fuzz
	scripts/run-fuzz.sh $(or $(FUZZ_SECONDS),60)

bench: deps-bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	scripts/run-bench.sh

package: deps-run
	./setup

clean:
	rm -rf build dist
