// The main of the project-model benchmarks: starts the layers up to the
// model, lowest first, keeps freed memory in the process (see
// benchutil::keepFreedMemory), then runs the benchmarks named on the command line.
#pragma once

#include <benchmark/benchmark.h>

#include "bench_util.hpp"
#include "model/Startup.hpp"

inline int runModelBenchmarks(int argc, char** argv) {
    benchutil::keepFreedMemory();
    qzrt::startLayersThroughModel();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
