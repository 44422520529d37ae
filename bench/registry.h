// The benchmark families, registered by main() once the options are known.
#ifndef BLOCKDSP_BENCH_REGISTRY_H
#define BLOCKDSP_BENCH_REGISTRY_H

void registerFilterBenchmarks();
void registerBufferBenchmarks();

#endif
