// The benchmark families, registered by main() once the options are known.
#ifndef BLOCKDSP_BENCH_REGISTRY_H
#define BLOCKDSP_BENCH_REGISTRY_H

void registerFilterBenchmarks();
// vectorBytes: the width of the loaded library's memory operations, for the
// L1 bound.
void registerBufferBenchmarks(int vectorBytes);

#endif
