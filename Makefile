# Thin wrapper over CMake. `make play` and `make test` each do their whole set-up.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD  ?= build-web
# The port `make play-web` serves the page on (127.0.0.1 only).
PORT       ?= 8080
JOBS       ?= $(shell nproc)
# `make install PREFIX=/opt/upshot`: the game finds its data relative to itself, so any prefix works.
PREFIX     ?= /usr/local
# CI builds treat warnings as errors.
WERROR     := $(if $(filter true 1 yes,$(CI)),ON,OFF)

.PHONY: all deps deps-play deps-web configure build play test lint test-asan bench install format clean web play-web serve

all: build

# Every package (playing, tests, browser build); `make play` asks only for what playing needs.
deps:
	@scripts/install-deps
deps-play:
	@scripts/install-deps play
deps-web:
	@scripts/install-deps play web

# The build `make` makes: RelWithDebInfo (optimised, with debug information).
CONFIG := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUPSHOT_WERROR=$(WERROR)

# With the tests and benchmarks (their packages come with `deps`).
configure: deps
	cmake -S . -B $(BUILD) $(CONFIG) -DUPSHOT_BUILD_TESTS=ON -DUPSHOT_BUILD_BENCH=ON -DUPSHOT_BUILD_SERVER=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the game: a build folder made here has no tests or server (their packages may be
# absent); one made by `make test` keeps them and only the game is rebuilt.
play: deps-play
	@[ -f $(BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD) $(CONFIG) -DUPSHOT_BUILD_TESTS=OFF -DUPSHOT_BUILD_BENCH=OFF \
	    -DUPSHOT_BUILD_SERVER=OFF
	cmake --build $(BUILD) -j $(JOBS) --target upshot
	$(BUILD)/upshot $(ARGS)

# The tests, after the checks of what the design promises: the tree is formatted and no include
# crosses a layer. The browser test runs the browser build, so it is built first.
test: lint build web
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-clang
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)

bench: build
	$(BUILD)/upshot_bench $(ARGS)

# The sanitizers watch the native code; the browser build has no sanitized form, so its tests are
# left to `make test` (which builds what it opens), and so is the server's end-to-end run of real
# replays from the game's client: a sanitized debug build plays a replay many times slower than
# the client waits for its answer (the server's code runs sanitized in its own tests).
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DUPSHOT_SANITIZE=ON -DUPSHOT_BUILD_BENCH=OFF -DUPSHOT_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -E '^(WebBrowserTest|WebOfflineCopyTest|WebReplayViewerTest|DailyLeaderboardBrowserTest|RealReplayServerTest)$$'

# The browser build: WebAssembly + WebGL 2 with Debian's emscripten; SDL2 and Bullet are built
# once from Debian's source packages into .cache/web (scripts/web-deps).
web: deps-web
	@sysroot=$$(scripts/web-deps | tail -1) && \
	  export NODE_PATH=$${NODE_PATH:-/usr/share/nodejs} && \
	  scripts/web-configure $(WEB_BUILD) $$sysroot -DCMAKE_BUILD_TYPE=Release \
	    -DUPSHOT_WERROR=$(WERROR) && \
	  cmake --build $(WEB_BUILD) -j $(JOBS)

play-web: web
	scripts/serve-web $(WEB_BUILD) $(PORT)

# The game's page and its daily leaderboard from one address (127.0.0.1:PORT), with the runs in
# a SQLite database in the data folder, or DB=postgresql://... (handed over in the environment,
# so a password in it never shows in the process list; see docs/server.md).
serve: build web
	$(if $(DB),UPSHOT_DB='$(DB)') $(BUILD)/upshot-server --web $(WEB_BUILD) --port $(PORT) $(ARGS)

lint: deps
	@status=0; scripts/check-format || status=1; scripts/check-layers || status=1; exit $$status

install: build
	cmake --install $(BUILD) --strip --prefix $(PREFIX)

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD) $(CLANG_BUILD) $(FUZZ_BUILD)

# ---- Second compiler and fuzzing ----------------------------------------------------------------
CLANG_BUILD       ?= build-clang
FUZZ_BUILD        ?= build-fuzz
# Seconds each harness runs under `make fuzz` (all of them side by side) and under `make test`.
FUZZ_SECONDS      ?= 60
TEST_FUZZ_SECONDS ?= 20

.PHONY: test-clang fuzz-build fuzz

# The whole tree built with clang too (the browser build's compiler is a clang), and its tests.
test-clang: deps
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUPSHOT_WERROR=$(WERROR)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS) -E '^(SdlWindowTest|WebBrowserTest|DailyLeaderboardBrowserTest)$$'

# The libFuzzer harnesses of fuzz/, with ASan + UBSan over the game's libraries.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUPSHOT_FUZZ=ON -DUPSHOT_BUILD_TESTS=OFF -DUPSHOT_BUILD_BENCH=OFF -DUPSHOT_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target upshot_fuzzers

# Runs every harness for FUZZ_SECONDS; fails on a crash, leak, hang or out-of-memory input,
# which is kept under fuzz/crashes/.
fuzz: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
