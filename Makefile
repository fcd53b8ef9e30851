# Caselume: `make run` and `make test` install what is missing, build and go.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# The compiler cache keys on paths relative to the checkout, so a clone elsewhere on the
# same machine reuses what an earlier build compiled.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure app build run test bench install clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

# The app and its capture helper only: what `make run` and `make install` need.
app: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target caselume caselume-screencapture

# Everything: the app, the tests and the benchmarks.
build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: app
	$(BUILD_DIR)/caselume

# Tests without a display first, then the X11 ones on a private Xvfb + openbox, then
# the two-monitor ones, each on an X server of its own.
test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE 'x11|multiscreen'
	cd $(BUILD_DIR) && ../scripts/with-x ctest --output-on-failure -L x11
	cd $(BUILD_DIR) && ctest --output-on-failure -j 4 -L multiscreen

# The capture benchmark grabs the screen, so every benchmark runs on a private Xvfb.
bench: build
	@scripts/with-x sh -c 'for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; "$$b" || exit 1; done'

install: app
	cmake --install $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
