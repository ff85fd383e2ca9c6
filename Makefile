# The two everyday commands: `make run` and `make test`. Both install what is
# missing from Debian, configure and build; nothing else needs to be done first.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# How long each bank-reader fuzzer runs: bounded in the test run, and as long
# as you like with `make fuzz` (0: until stopped).
FUZZ_TEST_SECONDS ?= 30
FUZZ_SECONDS ?= 0
JOBS ?= $(shell nproc)

.PHONY: deps configure build sanitize-build fuzz-build run test test-main test-sanitized \
        test-fuzz fuzz bench bench-burst bench-callgrind package clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/quiz

# The whole suite, then the in-process suites and the soak again under
# AddressSanitizer (leaks included) and UBSan; each beside a throw-away
# PostgreSQL cluster and under a private Xvfb. Last, the bank readers'
# fuzzers for a bounded time.
test: test-main test-sanitized test-fuzz

test-main: build
	scripts/with-postgres.sh scripts/with-xvfb.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize-build: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIZ_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

test-sanitized: sanitize-build
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	scripts/with-postgres.sh scripts/with-xvfb.sh ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -DQUIZ_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

test-fuzz: fuzz-build
	scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_TEST_SECONDS)

fuzz: fuzz-build
	scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Our screens against the same screens made by Tk's scripting, side by side:
# in-process times (median of 5); keeping an attempt against bare inserts;
# reading bank files against reading their bytes; then the whole process
# (start-up, with and without --record and --bank; memory); then the exports
# of large stores against their bare copies.
bench: build
	scripts/with-xvfb.sh $(BUILD)/bench/quiz_bench --benchmark_min_time=1 \
	  --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
	  --benchmark_report_aggregates_only=true
	scripts/with-postgres.sh $(BUILD)/bench/quiz_records_bench --benchmark_min_time=1 \
	  --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
	  --benchmark_report_aggregates_only=true
	$(BUILD)/bench/quiz_certificate_bench --benchmark_min_time=1 \
	  --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
	  --benchmark_report_aggregates_only=true
	$(BUILD)/bench/quiz_bank_bench --benchmark_min_time=1 \
	  --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
	  --benchmark_report_aggregates_only=true
	scripts/with-postgres.sh scripts/with-xvfb.sh $(BUILD)/bench/quiz_process_bench \
	  $(BUILD)/quiz $(BUILD)/bench/quiz_scripted_run
	scripts/with-postgres.sh bench/export_bench.sh $(BUILD)/quiz
	$(MAKE) bench-burst

# A room of DESKS desks finishing within a minute, against a stock cluster
# and through PgBouncer: the attempts stored, when the last was, the retries.
DESKS ?= 1000
bench-burst: build
	scripts/with-postgres.sh bench/burst.sh $(BUILD)/quiz $(BUILD)/bench/quiz_burst $(DESKS) 60

# The same in-process cases as instruction counts (valgrind): slow, but steady.
bench-callgrind: build
	scripts/with-xvfb.sh bench/callgrind.sh $(BUILD)/bench/quiz_bench

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
