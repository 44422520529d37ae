// blockdsp for JavaScript: the library's WebAssembly build, its filters as
// objects that run Float32Arrays of any length, and its buffer functions.
//
//   import { load } from "blockdsp";
//   const dsp = await load();
//   const lowpass = new dsp.Filter("lowpass", 1000, { rate: 48000 });
//   const y = lowpass.process(x);    // any length; call again with more
//   const ring = lowpass.tail();     // what the filter still rings out
//
// The library's filter calls clear their history once more than 256 frames
// have passed since the start of the last call with input, so a Filter
// feeds them at most 256 frames per call and keeps the record between
// calls: any split of a signal into process() calls gives the same output
// bits as one loop of 256-frame calls over the whole of it. Arguments are
// checked, with the Python module's rules and messages (RangeError); the
// library itself checks nothing.
import * as design from "./design.js";
import { integer, repr, typeName } from "./format.js";

export {
  KINDS, TOLERANCE_DB, NOTCH_FLOOR_DB, NOTCH_WARN_DB,
  USABLE, OUT_OF_RANGE, UNSTABLE, INACCURATE, SHALLOW_NOTCH,
  gainDb, exactCoefficients, isStable,
} from "./design.js";

export const BLOCK_FRAMES = 256; // the longest call that keeps the history
export const TAIL_FLOOR_DB = -150.0; // below a float's resolution
export const TAIL_SECONDS = 60; // the longest ring-out tail() returns
export const INPUT = 1; // filter mode bits: the buffer holds input,
export const OUTPUT = 2; // and the output overwrites it
const TAIL_FLOOR = 10.0 ** (TAIL_FLOOR_DB / 20.0);
const MAX_COUNT = 2 ** 32 - 1;
const CHUNK = 8192; // floats per scratch area of the buffer functions
const KIND_NUMBER = { lowpass: 0, highpass: 1, bandpass: 2, bandreject: 3 };
const STATE_FLOATS = 14; // 13 floats and the tail counter

// The .wasm beside this file: a URL to fetch, or a file to read in Node.
async function defaultBytes() {
  const url = new URL("./blockdsp.wasm", import.meta.url);
  if (url.protocol === "file:") {
    const fs = await import("node:fs/promises");
    return fs.readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`blockdsp: cannot load ${url}: ${response.status}`);
  }
  return response.arrayBuffer();
}

// Loads the library: `source` is the module's bytes, a compiled
// WebAssembly.Module, or a URL; by default the blockdsp.wasm of this
// package.
export async function load(source) {
  let module;
  if (source instanceof WebAssembly.Module) {
    module = source;
  } else if (source === undefined) {
    module = await WebAssembly.compile(await defaultBytes());
  } else if (typeof source === "string" || source instanceof URL) {
    const response = await fetch(source);
    module = await WebAssembly.compile(await response.arrayBuffer());
  } else {
    module = await WebAssembly.compile(source);
  }
  return instantiate(module, await WebAssembly.instantiate(module, {}));
}

// The same from a compiled module, at once (an AudioWorklet's processor
// gets the module from its node and instantiates it here).
export function loadSync(module) {
  return instantiate(module, new WebAssembly.Instance(module, {}));
}

function instantiate(module, instance) {
  const e = instance.exports;
  if (typeof e._initialize === "function") e._initialize();
  return new Dsp(module, e);
}

function isFloat32Array(a) {
  return a instanceof Float32Array;
}

// The array's elements as a new Float32Array, refusing what holds no real
// numbers (the Python module takes any real dtype and converts it).
const INTEGER_ARRAYS = [
  [Int8Array, "int8", 128, false], [Uint8Array, "uint8", 128, true],
  [Uint8ClampedArray, "uint8", 128, true], [Int16Array, "int16", 32768, false],
  [Uint16Array, "uint16", 32768, true], [Int32Array, "int32", 2147483648, false],
  [Uint32Array, "uint32", 2147483648, true],
];

function samplesOf(name, x) {
  if (isFloat32Array(x)) return new Float32Array(x);
  for (const [type, dtype, half, unsigned] of INTEGER_ARRAYS) {
    if (x instanceof type) {
      const advice = unsigned ? `Float32Array.from(${name}, (v) => (v - ${half}) / ${half})`
                              : `Float32Array.from(${name}, (v) => v / ${half})`;
      throw new RangeError(
        `${name} has dtype ${dtype}: integer samples are not filtered, since ` +
          "their scale is unknown; give floats instead, for full-scale PCM " +
          advice);
    }
  }
  const numeric = ArrayBuffer.isView(x) && !(x instanceof DataView) &&
    !(x instanceof BigInt64Array) && !(x instanceof BigUint64Array);
  if (numeric) return Float32Array.from(x);
  if (Array.isArray(x) && x.every((v) => typeof v === "number")) {
    return Float32Array.from(x);
  }
  throw new RangeError(`${name} must hold real numbers, not ${typeName(x)}`);
}

function checkArray(name, a) {
  if (!isFloat32Array(a)) {
    throw new RangeError(`${name} must be a Float32Array, not ${typeName(a)}`);
  }
}

function checkCount(name, count, minimum = 0) {
  if (typeof count !== "number" || !Number.isInteger(count)) {
    throw new RangeError(`${name} must be an integer, not ${repr(count)}`);
  }
  if (!(minimum <= count && count <= MAX_COUNT)) {
    throw new RangeError(`${name} must be between ${minimum} and ` +
                         `${MAX_COUNT}, not ${integer(count)}`);
  }
  return count;
}

function checkLength(name, a, needed, unit) {
  if (a.length < needed) {
    throw new RangeError(`${name} holds ${a.length} samples, fewer than the ` +
                         `${needed} the ${unit} need`);
  }
}

function gainOf(value, name = "gain") {
  if (typeof value !== "number") {
    throw new RangeError(`${name} must be a number, not ${repr(value)}`);
  }
  return value;
}

function framesOf(a, frames, perFrame) {
  if (frames === undefined || frames === null) {
    if (a.length % perFrame) {
      throw new RangeError("an interleaved stereo buffer holds an even " +
                           `number of samples, not ${a.length}`);
    }
    frames = a.length / perFrame;
  }
  return checkCount("frames", frames);
}

// Whether the first `dn` floats of dst and `sn` of src share memory, and
// whether they start at the same float.
function overlap(dst, src, dn, sn) {
  if (dn === 0 || sn === 0 || dst.buffer !== src.buffer) return [false, false];
  const d0 = dst.byteOffset, d1 = d0 + 4 * dn;
  const s0 = src.byteOffset, s1 = s0 + 4 * sn;
  return [d0 < s1 && s0 < d1, d0 === s0];
}

function checkOverlap(dst, src, dn, sn, sameAllowed) {
  const [overlapping, same] = overlap(dst, src, dn, sn);
  if (overlapping && !(sameAllowed && same)) {
    throw new RangeError("dst and src overlap" +
      (sameAllowed ? " other than by being the same buffer" : ""));
  }
  return overlapping;
}

class Dsp {
  constructor(module, exports) {
    this.module = module; // for an AudioWorklet's processor
    this.exports = exports;
    const e = exports;
    this._scratchState = e.bdsp_state_new();
    this._dst = e.bdsp_floats_new(CHUNK);
    this._src = e.bdsp_floats_new(CHUNK);
    if (!this._scratchState || !this._dst || !this._src) {
      throw new Error("blockdsp: the module has no memory for its buffers");
    }
    this._rate = 0; // the library's sample rate, as last set
    const dsp = this;
    // Filters of this instance of the library.
    this.Filter = class Filter extends FilterBase {
      constructor(kind, frequency, options) {
        super(dsp, kind, frequency, options);
      }
    };
    this._stored = (kind, f, bw, rate) => {
      this._design(this._scratchState, kind, f, bw, rate);
      return this._coefficientsAt(this._scratchState);
    };
  }

  // Views of the module's memory, made again whenever it was replaced.
  get heap() {
    const buffer = this.exports.memory.buffer;
    if (this._heap === undefined || this._heap.buffer !== buffer) {
      this._heap = new Float32Array(buffer);
      this._heapInt = new Int32Array(buffer);
    }
    return this._heap;
  }

  _design(state, kind, frequency, bandwidth, rate) {
    if (this._rate !== rate) {
      this.exports.bdsp_init(rate);
      this._rate = rate;
    }
    this.exports.bdsp_design(state, KIND_NUMBER[kind], frequency,
                             bandwidth ?? 0);
  }

  _coefficientsAt(state) {
    const h = this.heap;
    const i = state >> 2;
    return [h[i], h[i + 1], h[i + 2], h[i + 3], h[i + 4]];
  }

  // [a0, a1, a2, b1, b2] as the library designs and stores them (nothing
  // is checked: this is also how an unusable design looks).
  coefficients(kind, frequency, { bandwidth, rate = 48000 } = {}) {
    design.checkKind(kind);
    design.checkRate(rate);
    return this._stored(kind, frequency, bandwidth ?? 0, rate);
  }

  // "usable", "out of range", "unstable", "inaccurate" or "shallow notch":
  // the usable-range rule (see design.js).
  judge(kind, frequency, { bandwidth, rate = 48000 } = {}) {
    design.checkKind(kind);
    design.checkRate(rate);
    return design.judge(this._stored, kind, frequency, bandwidth, rate);
  }

  // The lowest and highest frequencies that work at this rate (with this
  // bandwidth for the band filters), on the rule's grid; null for none.
  usableRange(kind, { bandwidth, rate = 48000 } = {}) {
    design.checkKind(kind);
    design.checkRate(rate);
    return {
      lowest: design.lowestUsable(this._stored, kind, bandwidth, rate),
      highest: design.highestUsable(this._stored, kind, bandwidth, rate),
    };
  }

  // Throws the Python module's RangeError for a design it would refuse.
  checkDesign(kind, frequency, { bandwidth, rate = 48000 } = {}) {
    design.checkKind(kind);
    design.checkRate(rate);
    design.checkDesign(this._stored, kind, frequency, bandwidth, rate);
  }

  // A band-reject's notch depth: minus its gain at the centre in dB, from
  // the stored coefficients (NOTCH_FLOOR_DB and shallower is refused, below
  // NOTCH_WARN_DB a Filter has a warning).
  notchDepthDb(centre, { bandwidth, rate = 48000 } = {}) {
    const c = this.coefficients("bandreject", centre, { bandwidth, rate });
    return design.notchDepthDb(c, centre, rate);
  }

  // ---- Buffer operations (counts in samples), in place ----

  // Runs fn(dstPointer, srcPointer, count) over chunks of `n` samples of
  // dst (and src, when given), through the module's memory: the library
  // computes every element alike, so chunks give the bits of one call.
  _chunks(dst, src, n, perDst, perSrc, fn) {
    const same = src !== null && overlap(dst, src, n * perDst, n * perSrc)[1];
    const step = Math.floor(CHUNK / Math.max(perDst, perSrc));
    for (let done = 0; done < n; done += step) {
      const count = Math.min(step, n - done);
      const h = this.heap;
      const d = dst.subarray(done * perDst, (done + count) * perDst);
      h.set(d, this._dst >> 2);
      let s = this._dst;
      if (src !== null && !same) {
        h.set(src.subarray(done * perSrc, (done + count) * perSrc),
              this._src >> 2);
        s = this._src;
      }
      fn(this._dst, s, count);
      d.set(this.heap.subarray(this._dst >> 2, (this._dst >> 2) + d.length));
    }
  }

  zero(buffer, n) {
    checkArray("buffer", buffer);
    n = checkCount("n", n ?? buffer.length);
    checkLength("buffer", buffer, n, "samples");
    this._chunks(buffer, null, n, 1, 1,
                 (d, s, count) => this.exports.bdsp_zero(d, count));
  }

  _dstSrc(dst, src, n) {
    checkArray("dst", dst);
    checkArray("src", src);
    n = checkCount("n", n ?? dst.length);
    checkLength("dst", dst, n, "samples");
    checkLength("src", src, n, "samples");
    checkOverlap(dst, src, n, n, true);
    return n;
  }

  // dst = src (bit for bit), or dst = src * gain.
  copy(dst, src, gain, n) {
    n = this._dstSrc(dst, src, n);
    const e = this.exports;
    if (gain === undefined || gain === null) {
      this._chunks(dst, src, n, 1, 1, (d, s, c) => e.bdsp_copy(d, s, c));
    } else {
      const g = gainOf(gain);
      this._chunks(dst, src, n, 1, 1, (d, s, c) => e.bdsp_copy_gain(d, s, c, g));
    }
  }

  // dst = dst + src, or dst = dst + src * gain.
  add(dst, src, gain, n) {
    n = this._dstSrc(dst, src, n);
    const e = this.exports;
    if (gain === undefined || gain === null) {
      this._chunks(dst, src, n, 1, 1, (d, s, c) => e.bdsp_add(d, s, c));
    } else {
      const g = gainOf(gain);
      this._chunks(dst, src, n, 1, 1, (d, s, c) => e.bdsp_add_gain(d, s, c, g));
    }
  }

  // buffer = buffer * gain.
  amp(buffer, gain, n) {
    checkArray("buffer", buffer);
    n = checkCount("n", n ?? buffer.length);
    checkLength("buffer", buffer, n, "samples");
    const g = gainOf(gain);
    this._chunks(buffer, null, n, 1, 1,
                 (d, s, c) => this.exports.bdsp_amp(d, c, g));
  }

  // ---- Stereo mixing (counts in frames) ----

  // Adds mono src to both channels of interleaved stereo dst: with no
  // gain, one gain for both channels, or a left and a right gain. A last
  // argument { frames } gives the count (default: all of dst).
  addM2S(dst, src, ...gains) {
    let frames;
    const last = gains[gains.length - 1];
    if (last !== null && typeof last === "object") {
      frames = last.frames;
      gains.pop();
    }
    if (gains.length > 2) {
      throw new RangeError("addM2S takes at most two gains (left, right)");
    }
    checkArray("dst", dst);
    checkArray("src", src);
    frames = framesOf(dst, frames, 2);
    checkLength("dst", dst, 2 * frames, "frames");
    checkLength("src", src, frames, "frames");
    checkOverlap(dst, src, 2 * frames, frames, false);
    const g = gains.map((v) => gainOf(v));
    const e = this.exports;
    const fn = g.length === 0 ? (d, s, c) => e.bdsp_add_m2s(d, s, c)
      : g.length === 1 ? (d, s, c) => e.bdsp_add_m2s_gain(d, s, c, g[0])
      : (d, s, c) => e.bdsp_add_m2s_pan(d, s, c, g[0], g[1]);
    this._chunks(dst, src, frames, 2, 1, fn);
  }

  // Adds interleaved stereo src times gain to interleaved stereo dst.
  addS2S(dst, src, gain, frames) {
    checkArray("dst", dst);
    checkArray("src", src);
    frames = framesOf(dst, frames, 2);
    checkLength("dst", dst, 2 * frames, "frames");
    checkLength("src", src, 2 * frames, "frames");
    checkOverlap(dst, src, 2 * frames, 2 * frames, true);
    const g = gainOf(gain);
    this._chunks(dst, src, frames, 2, 2,
                 (d, s, c) => this.exports.bdsp_add_s2s(d, s, c, g));
  }
}

// A bound on |y[n]|, n >= 0, of y[n] = -b1 y[n-1] - b2 y[n-2] from y1, y2:
// everything a stable filter whose last two inputs were silent can still
// put out. Complex poles r e^(+-jt) give y[n] = A r^n cos(nt + p), whose
// envelope A is exact; real poles are bounded through a quadratic form
// that the recurrence never increases (P = M^T P M + I).
export function ringBound(b1, b2, y1, y2) {
  if (y1 === 0 && y2 === 0) return 0.0;
  const discriminant = b1 * b1 - 4.0 * b2;
  if (discriminant < 0.0) {
    const r = Math.sqrt(b2);
    const cosine = -b1 / (2.0 * r);
    const sine = Math.sqrt(-discriminant / (4.0 * b2));
    return Math.hypot(y1, (y2 * r - y1 * cosine) / sine);
  }
  // M = [[-b1, -b2], [1, 0]]; (I - kron(M^T, M^T)) vec(P) = vec(I).
  const mt = [[-b1, 1.0], [-b2, 0.0]];
  const a = [];
  for (let i = 0; i < 4; ++i) {
    const row = [];
    for (let j = 0; j < 4; ++j) {
      const k = mt[i >> 1][j >> 1] * mt[i & 1][j & 1];
      row.push((i === j ? 1.0 : 0.0) - k);
    }
    row.push(i === 0 || i === 3 ? 1.0 : 0.0);
    a.push(row);
  }
  for (let c = 0; c < 4; ++c) {
    let pivot = c;
    for (let r = c + 1; r < 4; ++r) {
      if (Math.abs(a[r][c]) > Math.abs(a[pivot][c])) pivot = r;
    }
    if (a[pivot][c] === 0) return Infinity;
    [a[c], a[pivot]] = [a[pivot], a[c]];
    for (let r = 0; r < 4; ++r) {
      if (r === c) continue;
      const f = a[r][c] / a[c][c];
      for (let k = c; k < 5; ++k) a[r][k] -= f * a[c][k];
    }
  }
  const p = [a[0][4] / a[0][0], a[1][4] / a[1][1], a[2][4] / a[2][2],
             a[3][4] / a[3][3]];
  const quadratic = y1 * (p[0] * y1 + p[1] * y2) + y2 * (p[2] * y1 + p[3] * y2);
  const det = p[0] * p[3] - p[1] * p[2];
  const bound = Math.sqrt(quadratic * (p[3] / det));
  return Number.isFinite(bound) ? bound : Infinity;
}

// One second-order filter of the library, keeping its state from call to
// call. See dsp.Filter.
class FilterBase {
  // kind: "lowpass", "highpass", "bandpass" or "bandreject"; frequency: the
  // -3 dB cutoff, or the centre of the band, in hertz; options.bandwidth:
  // the width of the band in hertz (band filters only); options.rate: the
  // sample rate, an integer (48000 by default); options.channels: 1 (mono,
  // the default) or 2 (interleaved stereo).
  constructor(dsp, kind, frequency, options = {}) {
    const { bandwidth = null, rate = 48000, channels = null } = options;
    kind = design.checkKind(kind);
    if (channels !== null && channels !== 1 && channels !== 2) {
      throw new RangeError(`channels must be 1 or 2, not ${repr(channels)}`);
    }
    this._dsp = dsp;
    this.kind = kind;
    this.channels = channels ?? 1;
    this.rate = design.checkRate(rate);
    // The Python module's ShallowNotchWarning, as a property.
    this.warning = this._check(frequency, bandwidth, this.rate);
    this._state = dsp.exports.bdsp_state_new();
    if (!this._state) throw new Error("blockdsp: no memory for a filter");
    this._set(frequency, bandwidth, this.rate);
    dsp.exports.bdsp_reset(this._state);
  }

  // Checks a design at `rate`; returns the text of a notch shallower than
  // NOTCH_WARN_DB, or null.
  _check(frequency, bandwidth, rate) {
    const band = design.BAND_KINDS.includes(this.kind);
    frequency = design.number(band ? "centre" : "cutoff", frequency);
    if (band) {
      if (bandwidth === null || bandwidth === undefined) {
        throw new RangeError(`a ${this.kind} needs a bandwidth in hertz`);
      }
      design.number("bandwidth", bandwidth);
    } else if (bandwidth !== null && bandwidth !== undefined) {
      throw new RangeError(`a ${this.kind} takes no bandwidth`);
    }
    design.checkDesign(this._dsp._stored, this.kind, frequency,
                       bandwidth ?? null, rate);
    return design.notchWarning(this._dsp._stored, this.kind, frequency,
                               bandwidth, rate);
  }

  _set(frequency, bandwidth, rate) {
    this.frequency = frequency;
    this.bandwidth = bandwidth ?? null;
    this.rate = rate;
    this._dsp._design(this._state, this.kind, frequency, bandwidth ?? 0,
                      rate);
  }

  // Designs the filter anew, keeping its history: the next sample
  // continues from the last two inputs and outputs under the new
  // coefficients. Each value left out stays as it was (the kind cannot
  // change). A refused design throws and leaves the filter as it was.
  retune(frequency = this.frequency,
         { bandwidth = this.bandwidth, rate = this.rate } = {}) {
    rate = design.checkRate(rate);
    const warning = this._check(frequency, bandwidth, rate);
    this._set(frequency, bandwidth, rate);
    this.warning = warning;
  }

  // [a0, a1, a2, b1, b2] as the library stores them: the filter is
  // y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2.
  get coefficients() {
    return this._dsp._coefficientsAt(this._state);
  }

  // Clears the history: the next signal starts from silence.
  reset() {
    this._dsp.exports.bdsp_reset(this._state);
  }

  // Gives the record back to the module; the filter is unusable after.
  dispose() {
    if (this._state) this._dsp.exports.bdsp_state_free(this._state);
    this._state = 0;
  }

  // Filters the Float32Array `samples` in place, 256 frames per call.
  _run(samples) {
    const dsp = this._dsp;
    const e = dsp.exports;
    const ch = this.channels;
    const work = ch === 2 ? e.bdsp_work_stereo : e.bdsp_work;
    const frames = samples.length / ch;
    const at = dsp._dst >> 2;
    for (let start = 0; start < frames; start += BLOCK_FRAMES) {
      const n = Math.min(BLOCK_FRAMES, frames - start);
      const part = samples.subarray(start * ch, (start + n) * ch);
      dsp.heap.set(part, at);
      work(this._state, dsp._dst, n, INPUT | OUTPUT);
      part.set(dsp.heap.subarray(at, at + part.length));
    }
  }

  // The filtered signal: a new Float32Array. x holds mono samples, or
  // interleaved stereo for a two-channel filter; any length, 0 included,
  // of any real numbers (converted to float). Continues from the previous
  // call's state.
  process(x) {
    const samples = samplesOf("x", x);
    if (this.channels === 2 && samples.length % 2) {
      throw new RangeError("x: interleaved stereo holds an even number of " +
                           `samples, not ${samples.length}`);
    }
    this._run(samples);
    return samples;
  }

  // Whether `block`, just run, or anything the filter can still put out
  // after it reaches the tail's floor.
  _ringsOn(block) {
    for (let i = 0; i < block.length; ++i) {
      if (!(Math.abs(block[i]) < TAIL_FLOOR)) return true;
    }
    const h = this._dsp.heap;
    const s = this._state >> 2;
    const b1 = h[s + 3], b2 = h[s + 4];
    for (let c = 0; c < this.channels; ++c) {
      const y1 = h[s + 5 + 4 * c + 2], y2 = h[s + 5 + 4 * c + 3];
      if (!(ringBound(b1, b2, y1, y2) < TAIL_FLOOR)) return true;
    }
    return false;
  }

  // The ring-out after the signal so far: silence fed on through the
  // filter in 256-frame calls, up to the first block after which neither
  // that block nor anything the filter can still put out reaches -150
  // dBFS (that block is not kept, and the filter is left as before it), or
  // 60 s of frames. Interleaved for stereo; empty for a filter that has
  // had no input or has rung out already.
  tail() {
    const ch = this.channels;
    const cap = TAIL_SECONDS * this.rate;
    const blocks = [];
    let frames = 0;
    const words = new Int32Array(this._dsp.exports.memory.buffer,
                                 this._state, STATE_FLOATS);
    while (frames < cap) {
      const before = Int32Array.from(words);
      const block = new Float32Array(Math.min(BLOCK_FRAMES, cap - frames) * ch);
      this._run(block);
      if (!this._ringsOn(block)) {
        new Int32Array(this._dsp.exports.memory.buffer, this._state,
                       STATE_FLOATS).set(before);
        break;
      }
      blocks.push(block);
      frames += block.length / ch;
    }
    const out = new Float32Array(frames * ch);
    let at = 0;
    for (const b of blocks) {
      out.set(b, at);
      at += b.length;
    }
    return out;
  }
}
