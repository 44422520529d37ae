// Names the library's code must never depend on, matched as prefixes of the
// symbols it references: allocation, locks, I/O, the floating-point
// environment, exceptions and destructors registered at load.
#ifndef BLOCKDSP_TESTS_LIBRARY_FORBIDDEN_REFERENCES_H
#define BLOCKDSP_TESTS_LIBRARY_FORBIDDEN_REFERENCES_H

inline constexpr const char* kForbiddenReferences[] = {
    "malloc",
    "calloc",
    "realloc",
    "free",
    "aligned_alloc",
    "posix_memalign",
    "_Znw",
    "_Zna",
    "_Zdl",
    "_Zda",  // operator new/delete
    "fesetround",
    "fesetenv",
    "feholdexcept",
    "feupdateenv",
    "fesetexceptflag",
    "feenableexcept",
    "fedisableexcept",
    "feclearexcept",
    "feraiseexcept",
    "pthread_",
    "mtx_",
    "sem_",  // threads and locks
    "printf",
    "fprintf",
    "puts",
    "fputs",
    "fwrite",
    "write",
    "fopen",
    "open",
    "getenv",
    "abort",
    "exit",  // I/O, environment
    "__cxa_throw",
    "__cxa_allocate_exception",  // exceptions
    "__cxa_atexit",
    "atexit",
    "__cxa_guard_acquire",  // global objects
};

#endif
