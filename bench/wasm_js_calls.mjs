// The cases of bench/wasm_speed.cpp called from JavaScript: the npm
// package's module (blockdsp.wasm, the SIMD128 build) instantiated bare and
// its exports called in a JavaScript loop, the way the package's functions
// reach the library. Same samples, gains, buffer layout and
// rounds (best of 31 of at least 2 ms) as wasm_speed.cpp, one line per
// case: "<function> <count> <nanoseconds per call>". Beside wasm_speed.cpp's
// loop inside the module, the difference is the cost of the call from
// JavaScript into WebAssembly.
//
// usage: node bench/wasm_js_calls.mjs PATH/TO/blockdsp.wasm
import { readFileSync } from "node:fs";

const { instance } = await WebAssembly.instantiate(
  readFileSync(process.argv[2]), {});
const e = instance.exports;
if (typeof e._initialize === "function") e._initialize();

function nanosecondsPerCall(loop) {
  let calls = 1;
  for (;;) { // calls per round: enough for 2 ms
    const start = process.hrtime.bigint();
    loop(calls);
    if (Number(process.hrtime.bigint() - start) > 2e6) break;
    calls *= 2;
  }
  let best = Infinity;
  for (let round = 0; round < 31; ++round) {
    const start = process.hrtime.bigint();
    loop(calls);
    best = Math.min(best, Number(process.hrtime.bigint() - start) / calls);
  }
  return best;
}

// wasm_speed.cpp's generator: audio-range samples.
function samples(n, seed) {
  const v = new Float32Array(n);
  for (let i = 0; i < n; ++i) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    v[i] = (seed >>> 8) / 8388608 - 1;
  }
  return v;
}

// The destination (2 n floats) in the module's memory, starting on a
// 64-byte boundary, and the source samples(2 n, 2) after it at
// wasm_speed.cpp's distance.
const memory = e.bdsp_floats_new(2 * (2 * 2048 + 528) + 16);
function buffers(n) {
  const d = (memory + 63) & ~63, s = d + 4 * (2 * n + 528);
  new Float32Array(e.memory.buffer, s, 2 * n).set(samples(2 * n, 2));
  return [d, s];
}

e.bdsp_init(48000);
for (const n of [128, 2048]) {
  const [d, s] = buffers(n);
  const state = e.bdsp_state_new();
  e.bdsp_design(state, 0, 1000, 0); // lowpass at 1 kHz
  e.bdsp_reset(state);
  // Small gains keep the accumulating calls' values in range.
  const cases = [
    ["Work", (k) => { for (let i = 0; i < k; ++i) e.bdsp_work(state, d, n, 3); }],
    ["WorkStereo", (k) => { for (let i = 0; i < k; ++i) e.bdsp_work_stereo(state, d, n, 3); }],
    ["Zero", (k) => { for (let i = 0; i < k; ++i) e.bdsp_zero(d, n); }],
    ["Copy", (k) => { for (let i = 0; i < k; ++i) e.bdsp_copy(d, s, n); }],
    ["CopyGain", (k) => { for (let i = 0; i < k; ++i) e.bdsp_copy_gain(d, s, n, 0.5); }],
    ["Add", (k) => { for (let i = 0; i < k; ++i) e.bdsp_add(d, s, n); }],
    ["AddGain", (k) => { for (let i = 0; i < k; ++i) e.bdsp_add_gain(d, s, n, 1e-3); }],
    ["Amp", (k) => { for (let i = 0; i < k; ++i) e.bdsp_amp(d, n, 0.999); }],
    ["AddM2S", (k) => { for (let i = 0; i < k; ++i) e.bdsp_add_m2s(d, s, n); }],
    ["AddM2SGain", (k) => { for (let i = 0; i < k; ++i) e.bdsp_add_m2s_gain(d, s, n, 1e-3); }],
    ["AddM2SPan", (k) => { for (let i = 0; i < k; ++i) e.bdsp_add_m2s_pan(d, s, n, 1e-3, 2e-3); }],
    ["AddS2S", (k) => { for (let i = 0; i < k; ++i) e.bdsp_add_s2s(d, s, n, 1e-3); }],
  ];
  for (const [name, loop] of cases) {
    // Fresh samples for each function, as in wasm_speed.cpp.
    new Float32Array(e.memory.buffer, d, 2 * n).set(samples(2 * n, 1));
    console.log(`${name} ${n} ${nanosecondsPerCall(loop).toFixed(1)}`);
  }
}
