// Counts every heap operation of the whole process. Linking
// allocation_counter.cpp into an executable replaces malloc, calloc,
// realloc, free, the aligned allocators and every operator new and delete
// with versions that count, then hand the work to the C library.
#ifndef BLOCKDSP_TESTS_HARDENING_ALLOCATION_COUNTER_H
#define BLOCKDSP_TESTS_HARDENING_ALLOCATION_COUNTER_H

namespace hardening {

// Heap operations (allocations and releases alike) since the process began.
long heapOperations();

}  // namespace hardening

#endif
