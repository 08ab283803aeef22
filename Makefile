# Stairfall: the two commands are `make play` and `make test`.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)

.PHONY: setup setup-test build play test test-fast asan clean web web-play test-web web-dist deb check-fresh

# What building and playing needs; `make test` adds what the tests need.
setup:
	@bash scripts/setup.sh build

setup-test:
	@bash scripts/setup.sh test

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(BUILD_ASAN)/build.ninja:
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTAIRFALL_SANITIZE=ON

# A build folder configured before a package was there (GoogleTest, Google Benchmark, the XTest
# headers) is configured again, so that what the package brings is built now.
build: setup $(BUILD)/build.ninja
	cmake $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Only the game and its assets: the tests and the benchmarks are built by `make test`.
play: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target stairfall
	./$(BUILD)/stairfall

# Every test: the normal build, then the whole suite again under ASan + UBSan. A build folder
# configured before the test packages were there is configured again, so that it finds them.
test: setup-test $(BUILD)/build.ninja $(BUILD_ASAN)/build.ninja
	cmake $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	cmake $(BUILD_ASAN) >/dev/null
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS) --timeout 900 -LE nosan

test-fast: setup-test $(BUILD)/build.ninja
	cmake $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# --- the browser build -----------------------------------------------------------------------
# The assets come from the desktop build's own tools; its 'assets' target is all that is built.
WEB      ?= build-web
WEB_HOST ?= $(BUILD)
HOST     ?= 127.0.0.1
PORT     ?= 8080

web: setup $(WEB_HOST)/build.ninja
	cmake --build $(WEB_HOST) --target assets
	bash scripts/web-build.sh $(WEB) $(WEB_HOST)/assets

# Serves the page; `make web-play HOST=0.0.0.0` lets a phone on the same network reach it.
web-play: web
	node web/serve.mjs --host $(HOST) --port $(PORT) $(WEB)

# The page as a folder for any static host (docs/WEB-HOSTING.md lists the headers it wants).
WEB_DIST ?= dist/web
web-dist: web
	bash scripts/web-dist.sh $(WEB) $(WEB_DIST)

# The page in headless Chromium, played through its automation function.
test-web: web
	bash tests/web/test-web.sh $(WEB) $(WEB_HOST)

ifneq ($(WEB_HOST),$(BUILD))
$(WEB_HOST)/build.ninja:
	cmake -S . -B $(WEB_HOST) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

# --- the Debian package --------------------------------------------------------------------------
# dist/stairfall_<version>_<arch>.deb, with dpkg-buildpackage on debian/ (sudo apt-get build-dep ./
# installs what it needs).
deb:
	JOBS=$(JOBS) bash scripts/make-deb.sh dist

# The README's commands on a stock Debian 12 in a throw-away root (debootstrap; needs root; slow).
check-fresh:
	JOBS=$(JOBS) bash scripts/fresh-debian.sh

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) build-web dist
