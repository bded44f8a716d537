# The two everyday commands: `make run` and `make test`. Each installs what it is missing first:
# `make run` only what the build and the program need, `make test` what the tests use as well.
JOBS ?= $(shell nproc)

.PHONY: deps deps-run deps-test deps-fuzz deps-bench build run test test-sanitize fuzz bench \
	package clean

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

test: deps-test build
	ctest --preset dev

test-sanitize: deps-test
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize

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
