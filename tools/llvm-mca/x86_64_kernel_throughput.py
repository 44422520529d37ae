#!/usr/bin/env python3
"""Static throughput estimates of the x86-64 kernels on an Intel core, from llvm-mca.

No Intel core is at hand to time the library on, so this compiles each
buffer and mixing function and the filter loops as a copy of the library is
built (g++-12 -O3 -march=LEVEL: x86-64-v3 by default, the copy the loader
picks on an AVX2 core), takes the hot loop out of the assembly and has
llvm-mca-14 -mcpu=CPU simulate it. The loops it compares them with are
modelled the same way:

- for the buffer and mixing functions, the benchmark's L1 probe with the
  same pattern of loads and stores (bench/l1_probes.cpp) at the widest
  vectors the level has: the row gives the fraction of that bound the
  kernel reaches (1: as fast as the probe);
- for the filters, the latency chain of the recurrence with FMA
  (bench/limits.cpp): the row gives filter / chain per frame.

These are a model's estimates for the loops alone, not measurements: no
cache misses, no call overhead, no remainders, and LLVM 14's scheduling
model for the CPU, whose name the header gives (for sapphirerapids it is
the Skylake server model; icelake-server has one of its own). The
benchmark measures the real figures wherever such a core is at hand.

  python3 tools/llvm-mca/x86_64_kernel_throughput.py [--cpu icelake-server ...]
      [--march x86-64-v3|x86-64-v4] [--show] [--check]

--check exits with an error when a row got no figure (a loop was not
found, or a name moved): it judges no speed.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import aarch64_kernel_throughput as kt  # noqa: E402  (shared: tables, helpers)

TRIPLE = "x86_64-linux-gnu"

# Load and store bytes per unit of each buffer and mixing function, and so
# the probe that bounds it (as in bench/bench_buffers.cpp).
BYTES = {
    "Zero": (0, 4), "Copy": (4, 4), "Copy.gain": (4, 4), "Add": (8, 4),
    "Add.gain": (8, 4), "Amp": (4, 4), "AddM2S": (12, 8),
    "AddM2S.gain": (12, 8), "AddM2S.pan": (12, 8), "AddS2S": (16, 8),
}
# Loads and stores per step of each probe (bench/l1_probes.h).
PROBES = [("load", 1, 0), ("store", 0, 1), ("copy", 1, 1), ("d+=s", 2, 1),
          ("d0,d1+=s", 3, 2)]

# Each probe as a function of its own with a single loop to model, at the
# widest vectors of the cores modelled here (AVX-512), whichever copy of
# the library is: the bench picks its probes by the CPU, not by the copy.
PROBE_PROGRAM = """
#include "l1_probes.cpp"
#define PROBE(p)                                                         \\
  extern "C" __attribute__((noinline, flatten, target("avx512f"))) void \\
  mca_probe##p(void* d, const void* s, long passes) {                    \\
    l1_probes::probe64(p, d, s, passes);                                 \\
  }
PROBE(0)
PROBE(1)
PROBE(2)
PROBE(3)
PROBE(4)
"""

CHAIN = "limits::latencyChainFma(double const*, float*, unsigned long, " \
        "double, float)"

REGISTER_BYTES = {"x": 16, "y": 32, "z": 64}


def compile_command(march):
    return ["g++-12", "-O3", "-DNDEBUG", "-std=c++17", "-ffp-contract=off",
            "-march=" + march, "-S", "-o", "-",
            "-I", os.path.join(kt.ROOT, "include"),
            "-I", os.path.join(kt.ROOT, "src"),
            "-I", os.path.join(kt.ROOT, "bench")]


# The options the library's build adds for its buffer sources
# (cmake/BlockdspLibrary.cmake), which change the code of their loops: the
# second, and for the x86-64-v3 copy only.
BUFFER_OPTIONS = ["-fno-tree-loop-distribute-patterns"]
BUFFER_OPTIONS_V3 = ["-fno-schedule-insns2"]


def assemble(march, source=None, program=None):
    cmd = compile_command(march)
    if program is None and source.startswith("src/buffers/"):
        cmd += BUFFER_OPTIONS
        if march == "x86-64-v3":
            cmd += BUFFER_OPTIONS_V3
    return kt.assembly(cmd, source, program)


BRANCH = re.compile(r"^\s*j(?!mp)[a-z]+\s+(\.L\w+)\s*$")
LABEL = re.compile(r"^(\.L\w+):")
STORE = re.compile(r"^\s*v?mov\w*\s+%([xyz])mm\d+,\s*[^%]*\(")
SCALAR_STORE = re.compile(r"^\s*v?movs[sd]\s+%xmm\d+,\s*[^%]*\(")


def store_bytes(line):
    if SCALAR_STORE.match(line):
        return 8 if re.match(r"^\s*v?movsd", line) else 4
    m = STORE.match(line)
    if not m:
        return 0
    if re.match(r"^\s*v?(movlp[sd]|movhp[sd]|movq)\s", line):
        return 8
    return REGISTER_BYTES[m.group(1)]


def hot_loop(lines):
    """The innermost loop that stores the most bytes per iteration."""
    code = [re.sub(r"#.*", "", l).rstrip() for l in lines]
    labels = {}
    best = None
    for i, line in enumerate(code):
        m = LABEL.match(line)
        if m:
            labels[m.group(1)] = i
            continue
        b = BRANCH.match(line)
        if not b or b.group(1) not in labels:
            continue
        body = [l for l in code[labels[b.group(1)] + 1:i + 1]
                if l.strip() and not l.strip().startswith(".")
                and not LABEL.match(l)]
        if any(re.match(r"^\s*(call|ret|jmp)", l) for l in body[:-1]):
            continue
        inner = any(re.match(r"^\s*j", l) for l in body[:-1])
        stored = sum(store_bytes(l) for l in body)
        if stored and not inner and (best is None or stored > best[1]):
            best = (body, stored)
    return best


MODELS = set()


def mca(cpu, body):
    return kt.mca_cycles(TRIPLE, cpu, body,
                         r"^\[\d+\]\s+-\s+([A-Z]+)(?:Divider|Port)", MODELS)


def loop_cycles(cpu, asm, function, show):
    """(cycles per iteration, bytes stored per iteration), or None."""
    lines = asm.get(function)
    if lines is None:
        return None
    # The x86-64-v4 copy's kernels jump to their 16-lane loops, kept out of
    # line (blockdsp::runWide), for the longer blocks: those loops are the
    # copy's hot ones.
    for line in lines:
        m = re.match(r"^\s*jmp\s+(\S*7runWide\S*)", line)
        if m and m.group(1) in asm:
            lines = asm[m.group(1)]
            break
    loop = hot_loop(lines)
    if loop is None:
        return None
    body, stored = loop
    if show:
        print(f"-- {function}: {stored} bytes stored per iteration")
        print("\n".join(body))
    return mca(cpu, body), stored


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpu", action="append",
                        help="llvm-mca -mcpu (default: sapphirerapids and "
                             "icelake-server)")
    parser.add_argument("--march", default="x86-64-v3",
                        help="the copy: x86-64-v3 (default) or x86-64-v4")
    parser.add_argument("--show", action="store_true",
                        help="print each loop that is modelled")
    parser.add_argument("--check", action="store_true",
                        help="fail when a row got no figure")
    args = parser.parse_args()
    missing = []
    cpus = args.cpu or ["sapphirerapids", "icelake-server"]

    for cpu in cpus:
        probes = kt.functions(assemble(args.march, program=PROBE_PROGRAM))
        rate = {}
        for p, (name, loads, stores) in enumerate(PROBES):
            got = loop_cycles(cpu, probes, f"mca_probe{p}", args.show)
            if got is None:
                continue
            cycles, stored = got
            # Bytes moved per iteration: the stores and their share of
            # loads, as the probe's pattern has them.
            moved = stored * (loads + stores) / max(stores, 1)
            if stores == 0:
                moved = None
            rate[(loads, stores)] = moved / cycles if moved else None
        rows = []
        for name, source, function, unit in kt.LIBRARY:
            if source is None:
                continue
            got = loop_cycles(cpu, kt.functions(assemble(args.march,
                                                         source)),
                              function, args.show)
            load_b, store_b = BYTES[name]
            units = None if got is None else got[1] / store_b
            per_unit = None if got is None else got[0] / units
            bound = None
            for (loads, stores), r in rate.items():
                if r and load_b * stores == store_b * loads:
                    bound = (load_b + store_b) / r
            rows.append((name, unit, per_unit, bound))
        filters = kt.functions(assemble(args.march,
                                        program=kt.FILTER_PROGRAM))
        chain = loop_cycles(cpu, kt.functions(assemble(
            args.march, "bench/limits.cpp")), CHAIN, args.show)
        chain_cycles = chain[0] if chain else None
        for name, source, function, unit in kt.LIBRARY:
            if source is not None:
                continue
            got = loop_cycles(cpu, filters, function, args.show)
            # Every filter loop runs one frame per iteration (the fast
            # loop also stores the frame it read, for a redo).
            rows.append((name, unit, got and got[0], chain_cycles))

        models = ", ".join(sorted(MODELS)) or "?"
        MODELS.clear()
        print(f"llvm-mca-14 -mcpu={cpu} (scheduling model: {models}), "
              f"g++-12 -O3 -march={args.march}, probes 64-byte: "
              "cycles per unit of the hot loop (estimates)")
        print(f"{'function':<22}{'unit':<8}{'ours':>8}{'bound':>8}"
              f"{'fraction':>10}")
        for name, unit, ours, bound in rows:
            both = ours and bound
            if not both:
                missing.append(f"{name} ({cpu})")
            if name.startswith("BW_"):
                # For the filters: ours / chain (below 1: past the chain).
                frac = f"{ours / bound:10.2f}" if both else f"{'-':>10}"
            else:
                frac = f"{bound / ours:10.2f}" if both else f"{'-':>10}"
            print(f"{name:<22}{unit:<8}{kt.cell(ours)}{kt.cell(bound)}"
                  f"{frac}")
        print("fraction: buffer functions, of the L1 bound (the probe's "
              "cycles per unit over ours); filters, ours over the FMA "
              "chain")
        print()
    if args.check and missing:
        sys.exit("no figure for: " + ", ".join(missing))
    return 0


if __name__ == "__main__":
    sys.exit(main())
