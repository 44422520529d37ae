// The heap counter on Windows. There is no C library allocator to replace
// there: a DLL calls the heap through its import table, whose slots the
// loader fills with the addresses of msvcrt.dll's and kernel32.dll's
// functions. Before main runs, every slot of the library DLL that imports
// a heap function is pointed at a counting wrapper that then calls the
// original, so every heap operation the library's code (its statically
// linked C++ runtime included) could make is counted.
#include <malloc.h>
#include <windows.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "blockdsp.h"

namespace {

std::atomic<long> g_operations{0};

void count() { g_operations.fetch_add(1, std::memory_order_relaxed); }

// One counting wrapper per heap function, with the function's own type.
template <int Id, typename R, typename... A>
struct Counted {
  static inline R(WINAPI* original)(A...) = nullptr;
  static R WINAPI call(A... a) {
    count();
    return original(a...);
  }
};

struct Hook {
  const char* name;
  void* wrapper;
  void** original;
};

template <int Id, typename R, typename... A>
Hook hook(const char* name, R(WINAPI*)(A...)) {
  using C = Counted<Id, R, A...>;
  return {name, reinterpret_cast<void*>(&C::call),
          reinterpret_cast<void**>(&C::original)};
}

// The C heap (msvcrt.dll) and the Win32 heaps (kernel32.dll). On x86-64
// every function has the one Windows calling convention, WINAPI or not.
const Hook kHooks[] = {
    hook<0>("malloc", &malloc),
    hook<1>("calloc", &calloc),
    hook<2>("realloc", &realloc),
    hook<3>("free", &free),
    hook<4>("_aligned_malloc", &_aligned_malloc),
    hook<5>("_aligned_realloc", &_aligned_realloc),
    hook<6>("_aligned_free", &_aligned_free),
    hook<7>("_expand", &_expand),
    hook<8>("_strdup", &_strdup),
    hook<9>("HeapAlloc", &HeapAlloc),
    hook<10>("HeapReAlloc", &HeapReAlloc),
    hook<11>("HeapFree", &HeapFree),
    hook<12>("LocalAlloc", &LocalAlloc),
    hook<13>("LocalFree", &LocalFree),
    hook<14>("GlobalAlloc", &GlobalAlloc),
    hook<15>("GlobalFree", &GlobalFree),
    hook<16>("VirtualAlloc", &VirtualAlloc),
    hook<17>("VirtualFree", &VirtualFree),
};

const Hook* hookFor(const char* name) {
  for (const Hook& h : kHooks) {
    if (std::strcmp(h.name, name) == 0) return &h;
  }
  return nullptr;
}

// A name that reads like a heap function's: alloc or free in it, or a
// string duplicate, less the functions known to allocate no memory (slots
// of thread- and fibre-local storage, library references).
bool looksLikeHeap(const char* name) {
  std::string s(name);
  for (char& c : s) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  static const char* const kNotHeap[] = {
      "tlsalloc", "tlsfree",     "flsalloc",
      "flsfree",  "freelibrary", "freelibraryandexitthread"};
  for (const char* n : kNotHeap) {
    if (s == n) return false;
  }
  return s.find("alloc") != std::string::npos ||
         s.find("free") != std::string::npos ||
         s.find("strdup") != std::string::npos ||
         s.find("wcsdup") != std::string::npos;
}

HMODULE libraryModule() {
  void (*fn)(int) = &DSP_Init;
  void* address = nullptr;
  std::memcpy(&address, &fn, sizeof address);
  HMODULE m = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCSTR>(address), &m);
  return m;
}

// Calls visit(name, slot) for every import by name of the library DLL.
template <typename Visit>
void forEachImport(Visit visit) {
  auto* base = reinterpret_cast<unsigned char*>(libraryModule());
  if (base == nullptr) return;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
           base + dir.VirtualAddress);
       d->Name != 0; ++d) {
    const DWORD namesRva =
        d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk;
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + namesRva);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
          base + names->u1.AddressOfData);
      visit(reinterpret_cast<const char*>(byName->Name), slots->u1.Function);
    }
  }
}

void writeSlot(ULONGLONG& slot, void* value) {
  DWORD previous;
  if (!VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &previous)) {
    std::abort();
  }
  std::memcpy(&slot, &value, sizeof value);
  VirtualProtect(&slot, sizeof slot, previous, &previous);
}

bool redirectImports() {
  forEachImport([](const char* name, ULONGLONG& slot) {
    const Hook* h = hookFor(name);
    if (h == nullptr) return;
    void* current = nullptr;
    std::memcpy(&current, &slot, sizeof current);
    if (current == h->wrapper) return;
    *h->original = current;
    writeSlot(slot, h->wrapper);
  });
  return true;
}

// Redirected when the test program starts, before any test runs: the
// library DLL is loaded by then, as one of the program's own imports.
const bool g_redirected = redirectImports();

}  // namespace

long hardening::heapOperations() {
  return g_operations.load(std::memory_order_relaxed);
}

std::vector<std::string> hardening::redirectedHeapImports() {
  std::vector<std::string> names;
  forEachImport([&](const char* name, ULONGLONG& slot) {
    const Hook* h = hookFor(name);
    void* current = nullptr;
    std::memcpy(&current, &slot, sizeof current);
    if (h != nullptr && current == h->wrapper) names.push_back(name);
  });
  return names;
}

std::vector<std::string> hardening::unredirectedHeapImports() {
  std::vector<std::string> names;
  forEachImport([&](const char* name, ULONGLONG&) {
    if (hookFor(name) == nullptr && looksLikeHeap(name)) names.push_back(name);
  });
  return names;
}

void* hardening::libraryImportSlot(const char* name) {
  void* found = nullptr;
  forEachImport([&](const char* imported, ULONGLONG& slot) {
    if (std::strcmp(imported, name) == 0) {
      std::memcpy(&found, &slot, sizeof found);
    }
  });
  return g_redirected ? found : nullptr;
}
