# The two everyday commands: `make run` and `make test`. Both install what is
# missing from Debian, configure and build; nothing else needs to be done first.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: deps configure build sanitize-build run test test-main test-sanitized bench \
        bench-callgrind package clean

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
# PostgreSQL cluster and under a private Xvfb.
test: test-main test-sanitized

test-main: build
	scripts/with-postgres.sh scripts/with-xvfb.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize-build: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIZ_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

test-sanitized: sanitize-build
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	scripts/with-postgres.sh scripts/with-xvfb.sh ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Our screens against the same screens made by Tk's scripting, side by side:
# in-process times (median of 5); keeping an attempt against bare inserts;
# then the whole process (start-up, with and without --record; memory).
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
	scripts/with-postgres.sh scripts/with-xvfb.sh $(BUILD)/bench/quiz_process_bench \
	  $(BUILD)/quiz $(BUILD)/bench/quiz_scripted_run

# The same in-process cases as instruction counts (valgrind): slow, but steady.
bench-callgrind: build
	scripts/with-xvfb.sh bench/callgrind.sh $(BUILD)/bench/quiz_bench

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
