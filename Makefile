# Set-up commands: `make run` builds the tool and the device simulator and
# starts them, `make test` builds everything and runs the tests, `make bench`
# runs the benchmarks.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run test bench clean

deps:
	@bash tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what the run needs: the tool and the simulator, not the tests and benchmarks.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target kova-writer kova-sim
	@bash tools/run-with-sim.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@bash tools/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)
