#!/usr/bin/env python3
"""Static throughput estimates of the AArch64 kernels, from llvm-mca.

No ARM core is at hand to time the library on, so this compiles each buffer
and mixing function, and the filter loops, for AArch64 (clang-14
--target=aarch64-linux-gnu, or Debian's aarch64-linux-gnu-g++), takes the
hot loop out of the assembly and has llvm-mca-14 simulate it for one core.
The same is done for the plain per-element loops of bench/plain_loops.cpp,
built without vectorisation, as the scalar reference.

For each loop it prints llvm-mca's cycles per iteration divided by the work
an iteration does: samples for the buffer functions (counted from the bytes
the loop stores), frames for the mixers (likewise) and the filters (one per
iteration). These are a model's estimates for the loop alone, not
measurements: no cache misses, no call overhead, no remainders. "call" marks
a function whose work is a call (memset, memcpy), which is not modelled.
The header names the scheduling model llvm-mca used: LLVM 14 has none of
its own for some cores and falls back to a related one.

  python3 tools/llvm-mca/aarch64_kernel_throughput.py [--cpu neoverse-n1 ...]
      [--compiler clang|gcc] [--show] [--check]

--check exits with an error when a function that has a loop of its own got
no figure (the loop was not found, or a name moved): it judges no speed.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__))))
TRIPLE = "aarch64-linux-gnu"

# (row name, source, function as c++filt prints it, unit). A source of None
# means the test program below, which instantiates one filter mode each.
LIBRARY = [
    ("Zero", "src/buffers/zero.cpp", "DSP_Zero(float*, unsigned long)",
     "sample"),
    ("Copy", "src/buffers/copy.cpp",
     "DSP_Copy(float*, float const*, unsigned long)", "sample"),
    ("Copy.gain", "src/buffers/copy_gain.cpp",
     "DSP_Copy(float*, float const*, unsigned long, float)", "sample"),
    ("Add", "src/buffers/add.cpp",
     "DSP_Add(float*, float const*, unsigned long)", "sample"),
    ("Add.gain", "src/buffers/add_gain.cpp",
     "DSP_Add(float*, float const*, unsigned long, float)", "sample"),
    ("Amp", "src/buffers/amp.cpp", "DSP_Amp(float*, unsigned long, float)",
     "sample"),
    ("AddM2S", "src/buffers/add_m2s.cpp",
     "DSP_AddM2S(float*, float const*, unsigned long)", "frame"),
    ("AddM2S.gain", "src/buffers/add_m2s_gain.cpp",
     "DSP_AddM2S(float*, float const*, unsigned long, float)", "frame"),
    ("AddM2S.pan", "src/buffers/add_m2s_pan.cpp",
     "DSP_AddM2S(float*, float const*, unsigned long, float, float)",
     "frame"),
    ("AddS2S", "src/buffers/add_s2s.cpp",
     "DSP_AddS2S(float*, float const*, unsigned long, float)", "frame"),
    ("BW_Work.mode3", None, "mca_mono3", "sample"),
    ("BW_Work.mode2", None, "mca_mono2", "sample"),
    ("BW_WorkStereo.mode3", None, "mca_stereo3", "frame"),
    ("BW_WorkStereo.mode2", None, "mca_stereo2", "frame"),
]

PLAIN = {
    "Zero": "plain::zero(float*, unsigned long)",
    "Copy": "plain::copy(float*, float const*, unsigned long)",
    "Copy.gain": "plain::copy(float*, float const*, unsigned long, float)",
    "Add": "plain::add(float*, float const*, unsigned long)",
    "Add.gain": "plain::add(float*, float const*, unsigned long, float)",
    "Amp": "plain::amp(float*, unsigned long, float)",
    "AddM2S": "plain::addM2S(float*, float const*, unsigned long)",
    "AddM2S.gain":
        "plain::addM2S(float*, float const*, unsigned long, float)",
    "AddM2S.pan":
        "plain::addM2S(float*, float const*, unsigned long, float, float)",
    "AddS2S": "plain::addS2S(float*, float const*, unsigned long, float)",
}

# One filter mode per function, so that each has a single loop to model:
# on x86 the loop the copy spends its time in, the fast loop where it has
# one (every block that passes the loop's check stays on it), else the
# exact path's; elsewhere the exact path's.
FILTER_PROGRAM = """
#include "filters/work.cpp"
#include "filters/work_stereo.cpp"
#if defined(__SSE2__)
#define MODE(name, fn, channels, m)                                    \\
  extern "C" __attribute__((noinline, flatten)) void name(              \\
      CBWState& s, float* b, unsigned long n) {                         \\
    if (!blockdsp::kFastLoop) return fn<m>(s, b, n);                    \\
    const blockdsp::PairCoefficients c(s);                              \\
    blockdsp::FastHistory h(s.hist, channels);                          \\
    float saved[blockdsp::kChunkFrames * channels];                     \\
    const bool passed =                                                 \\
        blockdsp::fastBiquadBlock<m, channels>(c, h, b, b, saved, n);   \\
    h.storeTo(s.hist, channels);                                        \\
    s.tailFrames = passed; /* keeps the check */                        \\
  }
#else
#define MODE(name, fn, channels, m)                                    \\
  extern "C" __attribute__((noinline, flatten)) void name(              \\
      CBWState& s, float* b, unsigned long n) {                         \\
    fn<m>(s, b, n);                                                     \\
  }
#endif
MODE(mca_mono3, filterMono, 1, 3)
MODE(mca_mono2, filterMono, 1, 2)
MODE(mca_stereo3, filterStereo, 2, 3)
MODE(mca_stereo2, filterStereo, 2, 2)
"""

# The plain loops. Their filters are left out: they keep the history in the
# record, so their recurrence runs through memory, which llvm-mca does not
# model (it would report them free of it).
PLAIN_PROGRAM = """
#include "plain_loops.cpp"
"""


def compile_command(compiler, cpu, vectorise):
    # The optimisation level first: a later -O2 turns the vectoriser back
    # on in clang.
    common = ["-O2", "-std=c++17", "-ffp-contract=off", "-S", "-o", "-",
              "-I", os.path.join(ROOT, "include"),
              "-I", os.path.join(ROOT, "src"),
              "-I", os.path.join(ROOT, "bench")]
    if compiler == "clang":
        cmd = ["clang++-14", "--target=" + TRIPLE, "-mcpu=" + cpu] + common
        if not vectorise:
            cmd += ["-fno-vectorize", "-fno-slp-vectorize"]
    else:
        cmd = [TRIPLE + "-g++", "-mcpu=" + cpu] + common
        if not vectorise:
            cmd += ["-fno-tree-vectorize"]
    return cmd


def run(cmd, stdin=None):
    done = subprocess.run(cmd, input=stdin, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed:\n{done.stderr}")
    return done.stdout


def assembly(cmd, source=None, program=None):
    """What the compiler command cmd prints for a source file of the tree,
    or for the text of a program."""
    if program is None:
        return run(cmd + [os.path.join(ROOT, source)])
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        f.write(program)
        path = f.name
    try:
        return run(cmd + [path])
    finally:
        os.unlink(path)


def assemble(compiler, cpu, source, vectorise=True, program=None):
    return assembly(compile_command(compiler, cpu, vectorise), source,
                    program)


def demangle(names):
    out = run(["c++filt"], "\n".join(names))
    return dict(zip(names, out.splitlines()))


def functions(asm):
    """Maps each function's demangled name to its lines of assembly."""
    bodies = {}
    current = None
    for line in asm.splitlines():
        m = re.match(r"^([A-Za-z_.$][\w.$]*):", line)
        if m and not m.group(1).startswith("."):
            current = m.group(1)
            bodies[current] = []
            continue
        if current is not None:
            if re.match(r"^\s*\.size\s", line):
                current = None
            else:
                bodies[current].append(line)
    names = demangle(list(bodies))
    # Under their demangled names, and under the symbols too, which is how
    # one function's calls name another.
    by_name = {names[k]: v for k, v in bodies.items()}
    by_name.update(bodies)
    return by_name


# Branches as clang (b.ne) and GCC (bne) spell them.
CONDITIONS = "eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al"
BRANCH = re.compile(rf"^\s*(b(?:\.?(?:{CONDITIONS}))?|cbn?z|tbn?z)\s+"
                    r"(?:[^,]+,\s*)*(\.?L\w+)\s*$")
LABEL = re.compile(r"^(\.?L\w+):")


def strip(line):
    line = re.sub(r"//.*", "", line)
    return line.rstrip()


def store_bytes(instr):
    """Bytes an AArch64 store instruction writes (0 for anything else)."""
    m = re.match(r"^\s*(st(?:u?r|p|1|2|3|4|np))\s+(.*)$", instr)
    if not m:
        return 0
    op, args = m.groups()
    if op in ("str", "stur", "stp", "stnp"):
        reg = args.split(",")[0].strip()
        size = {"b": 1, "h": 2, "s": 4, "w": 4, "d": 8, "x": 8, "q": 16}[
            reg[0]]
        return size * (2 if op in ("stp", "stnp") else 1)
    regs = re.findall(r"v\d+\.(\d+)([bhsd])", args.split("}")[0])
    lane = {"b": 1, "h": 2, "s": 4, "d": 8}
    return sum(int(n) * lane[t] for n, t in regs)


def hot_loop(lines):
    """The innermost loop that stores the most bytes per iteration.

    A loop is a label and a later branch back to it with straight-line code
    between: no return and no unconditional jump, which would mean the
    blocks were laid out out of order. Where the compiler marks the headers
    of innermost loops (clang does), only those count.
    """
    marked = any("Inner Loop Header" in l for l in lines)
    code = [strip(l) for l in lines]
    labels = {}
    best = None
    for i, line in enumerate(code):
        m = LABEL.match(line)
        if m:
            if not marked or "Inner Loop Header" in lines[i]:
                labels[m.group(1)] = i
            continue
        b = BRANCH.match(line)
        if not b or b.group(2) not in labels:
            continue
        start = labels[b.group(2)]
        body = [l for l in code[start + 1:i + 1]
                if l.strip() and not l.strip().startswith(".")
                and not LABEL.match(l)]
        if any(re.match(r"^\s*(bl|ret|b)\s", l) for l in body[:-1]):
            continue
        stored = sum(store_bytes(l) for l in body)
        if stored and (best is None or stored > best[1]):
            best = (body, stored)
    return best


WRITEBACK_POST = re.compile(r"^(\s*\w+\s+.*?),?\s*\[(\w+)\],\s*#?(-?\w+)$")
WRITEBACK_PRE = re.compile(r"^(\s*\w+\s+.*?)\[(\w+),\s*#?(-?\d+)\]!$")


def split_writeback(line):
    """A load or store that updates its base register, as two instructions.

    The cores split these into the access and an integer add that does not
    wait for the data; llvm-mca 14 models the base update as part of the
    access, so that a store makes the next iteration's addresses wait for
    the value stored, a chain no core has. The split form has the same
    operations without it.
    """
    m = WRITEBACK_POST.match(line)
    if m:
        head, base, step = m.groups()
        step = step if re.match(r"^-?\d+$", step) is None else "#" + step
        return [f"{head.rstrip().rstrip(',')}, [{base}]",
                f"\tadd\t{base}, {base}, {step}"]
    m = WRITEBACK_PRE.match(line)
    if m:
        head, base, step = m.groups()
        return [f"\tadd\t{base}, {base}, #{step}",
                f"{head.rstrip()}[{base}]"]
    return [line]


MODELS = set()


def mca_cycles(triple, cpu, body, model, models):
    """llvm-mca-14's cycles per iteration of the loop body on cpu.

    model is a pattern whose group is the scheduling model's name in a
    resource name of llvm-mca's table; the name found goes into models.
    """
    out = run(["llvm-mca-14", "-mtriple=" + triple, "-mcpu=" + cpu,
               "-iterations=1000"], "\n".join(body) + "\n")
    unit = re.search(model, out, re.M)
    if unit:
        models.add(unit.group(1))
    cycles = int(re.search(r"Total Cycles:\s+(\d+)", out).group(1))
    iterations = int(re.search(r"Iterations:\s+(\d+)", out).group(1))
    return cycles / iterations


def mca(cpu, body):
    body = [part for line in body for part in split_writeback(line)]
    # Resource names start with the scheduling model's: A57UnitB, ...
    return mca_cycles(TRIPLE, cpu, body,
                      r"^\[\d+(?:\.\d+)?\]\s+-\s+([A-Za-z0-9]+?)Unit",
                      MODELS)


SHOW = False


def callees(lines):
    """The symbols a function calls or jumps to."""
    return [m.group(1) for m in
            (re.match(r"^\s*bl?\s+([A-Za-z_][\w.$]*)\s*$", l) for l in lines)
            if m]


def calls_out(lines):
    """Whether a function hands its work to memset or memcpy."""
    return any(re.match(r"^\s*bl?\s+(memset|memcpy|memmove)\b", l)
               for l in lines)


def estimate(cpu, asm_by_function, function, unit):
    """Cycles per unit, "call" for a call-out, None when nothing was found."""
    lines = asm_by_function.get(function)
    if lines is None:
        return None
    loop = hot_loop(lines)
    if loop is None:
        # GCC may give the loops a function of their own (a clone with the
        # constant arguments folded in) that the kernel calls.
        loops = [hot_loop(asm_by_function[callee])
                 for callee in callees(lines) if callee in asm_by_function]
        loops = [l for l in loops if l is not None]
        if not loops:
            return "call" if calls_out(lines) else None
        loop = max(loops, key=lambda l: l[1])
    body, stored = loop
    if SHOW:
        print(f"-- {function}: {stored} bytes stored per iteration")
        print("\n".join(body))
    if function.startswith("mca_"):
        # A filter: one frame per iteration, as its step by one frame shows.
        frame = 8 if "stereo" in function else 4
        if not any(re.search(rf",\s*#?({frame}|1)$", l) for l in body):
            return None
        units = 1
    else:
        units = stored / (8 if unit == "frame" else 4)
    return mca(cpu, body) / units


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpu", action="append",
                        help="llvm-mca -mcpu (default: neoverse-n1 and "
                             "cortex-a72)")
    parser.add_argument("--compiler", choices=["clang", "gcc"],
                        default="clang")
    parser.add_argument("--show", action="store_true",
                        help="print each loop that is modelled")
    parser.add_argument("--check", action="store_true",
                        help="fail when a loop of ours got no figure")
    args = parser.parse_args()
    global SHOW
    SHOW = args.show
    cpus = args.cpu or ["neoverse-n1", "cortex-a72"]
    missing = []

    for cpu in cpus:
        library = {}
        for name, source, function, unit in LIBRARY:
            key = source or "filters"
            if key not in library:
                library[key] = functions(assemble(
                    args.compiler, cpu, source,
                    program=None if source else FILTER_PROGRAM))
        plain = functions(assemble(args.compiler, cpu, None,
                                   vectorise=False,
                                   program=PLAIN_PROGRAM))
        rows = []
        for name, source, function, unit in LIBRARY:
            ours = estimate(cpu, library[source or "filters"], function,
                            unit)
            ref = (estimate(cpu, plain, PLAIN[name], unit)
                   if name in PLAIN else "-")
            rows.append((name, unit, ours, ref))
            if ours is None:
                missing.append(f"{name} ({cpu})")
        models = ", ".join(sorted(MODELS)) or "?"
        MODELS.clear()
        print(f"llvm-mca-14 -mcpu={cpu} (scheduling model: {models}), "
              f"{args.compiler} -O2 -mcpu={cpu}: cycles per unit of the "
              "hot loop")
        print(f"{'function':<22}{'unit':<8}{'ours':>8}{'plain':>8}"
              f"{'ours/plain':>12}")
        for name, unit, ours, ref in rows:
            both = isinstance(ours, float) and isinstance(ref, float)
            ratio = f"{ours / ref:12.2f}" if both else f"{'-':>12}"
            print(f"{name:<22}{unit:<8}{cell(ours)}{cell(ref)}{ratio}")
        print()
    if args.check and missing:
        sys.exit("no loop found for: " + ", ".join(missing))
    return 0


def cell(v):
    if isinstance(v, float):
        return f"{v:8.2f}"
    return f"{v or '?':>8}"


if __name__ == "__main__":
    sys.exit(main())
