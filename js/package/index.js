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
// calls: the output bits are those of one loop of 256-frame calls over the
// whole signal. Silence follows the Python module's rule: once the exact
// ring-out of a silent stretch has fallen below what rounds to 0, the
// filter is run silent and puts out exact zeros until the input sounds
// again. Arguments are checked with the Python module's rules and
// messages (RangeError); the library itself checks nothing.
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

  get heapInt() {
    this.heap;
    return this._heapInt;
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

// A bound on |y[n]|, n >= 0, of y[n] = -b1 y[n-1] - b2 y[n-2] with
// y[0] = y1 and y[-1] = y2, for one stable filter: everything it can still
// put out once its last two inputs were silent; and `decay`, a factor by
// which that bound falls at least with every frame. Complex poles
// r e^(+-jt) give y[n] = A r^n cos(nt + p), whose envelope A is exact and
// falls by r a frame; real poles are bounded through a quadratic form
// V = s' P s of the state s = (y1, y2) that each frame lowers by |s|^2
// (P = M^T P M + I), so by at least V / (P's largest eigenvalue), and
// |y1| <= sqrt(V (P^-1)[0, 0]).
export class RingBound {
  constructor(b1, b2) {
    this.b1 = b1;
    this.b2 = b2;
    this.p = null;
    this.decay = 1.0; // nothing known: the bound does not fall
    const discriminant = b1 * b1 - 4.0 * b2;
    this.complex = discriminant < 0.0; // then b2 > 0
    if (this.complex) {
      this.r = Math.sqrt(b2);
      this.cosine = -b1 / (2.0 * this.r);
      this.sine = Math.sqrt(-discriminant / (4.0 * b2));
      this.decay = this.r;
      return;
    }
    const p = solveLyapunov(b1, b2);
    if (p === null) return;
    const det = p[0] * p[3] - p[1] * p[2];
    this.p = [p[0], p[1] + p[2], p[3], p[3] / det];
    const a = p[0], c = p[3], b = (p[1] + p[2]) / 2.0;
    const largest = (a + c) / 2.0 + Math.hypot((a - c) / 2.0, b);
    if (!this.p.every(Number.isFinite)) {
      this.p = null;
      return;
    }
    if (Number.isFinite(largest) && largest >= 1.0) {
      this.decay = Math.sqrt(1.0 - 1.0 / largest);
    }
  }

  bound(y1, y2) {
    if (y1 === 0 && y2 === 0) return 0.0;
    if (this.complex) {
      return Math.hypot(y1, (y2 * this.r - y1 * this.cosine) / this.sine);
    }
    if (this.p === null) return Infinity;
    const p = this.p;
    const p00 = p[0], p01 = p[1], p11 = p[2], inverse00 = p[3];
    const form = p00 * y1 * y1 + p01 * y1 * y2 + p11 * y2 * y2;
    if (!(form * inverse00 >= 0.0)) return Infinity;
    const bound = Math.sqrt(form * inverse00);
    return Number.isFinite(bound) ? bound : Infinity;
  }

  // A number of frames n such that, from last outputs y1 and y2 and silent
  // input, every output after the next n lies below `floor` (0 when every
  // one does already; null when no bound falls). The bound that falls is
  // A rho^k on the k-th output: complex poles give the envelope A and
  // rho = r; real poles p1, p2 give y[k] = c1 p1^k + c2 p2^k, so
  // A = |c1| + |c2| and rho = max |p|, or where that is looser, the
  // quadratic form's bound falling by `decay`.
  framesUntil(y1, y2, floor) {
    if (y1 === 0 && y2 === 0) return 0;
    // Made of plain numbers, with no arrays: an AudioWorklet's process()
    // runs this (through Filter._runInPlace).
    let count = framesBelow(this.bound(y1, y2), this.decay, floor);
    if (count === 0 || this.complex) return count;
    const root = Math.sqrt(this.b1 * this.b1 - 4.0 * this.b2);
    const p1 = (-this.b1 + root) / 2.0, p2 = (-this.b1 - root) / 2.0;
    if (p1 !== p2) {
      const c1 = (p1 * (y1 - p2 * y2)) / (p1 - p2);
      const c2 = (p2 * (p1 * y2 - y1)) / (p1 - p2);
      const other = framesBelow(Math.abs(c1) + Math.abs(c2),
                                Math.max(Math.abs(p1), Math.abs(p2)), floor);
      if (other === 0) return 0;
      if (other !== null && (count === null || other < count)) count = other;
    }
    return count;
  }
}

// For a bound A that falls by rho a frame: 0 when A is below `floor`
// already, else the frames n after which A rho^n is, or null when A does
// not fall.
function framesBelow(bound, rho, floor) {
  if (bound < floor) return 0;
  if (Number.isFinite(bound) && rho > 0.0 && rho < 1.0) {
    return Math.floor(Math.log(floor / bound) / Math.log(rho)) + 1;
  }
  return null;
}

// P of P = M^T P M + I for M = [[-b1, -b2], [1, 0]], row by row, solved
// as (I - kron(M^T, M^T)) vec(P) = vec(I); null where it is singular.
function solveLyapunov(b1, b2) {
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
    if (a[pivot][c] === 0) return null;
    [a[c], a[pivot]] = [a[pivot], a[c]];
    for (let r = c + 1; r < 4; ++r) {
      const f = a[r][c] / a[c][c];
      for (let k = c; k < 5; ++k) a[r][k] -= f * a[c][k];
    }
  }
  const x = [0, 0, 0, 0];
  for (let r = 3; r >= 0; --r) {
    let v = a[r][4];
    for (let k = r + 1; k < 4; ++k) v -= a[r][k] * x[k];
    x[r] = v / a[r][r];
  }
  return x;
}

// RingBound(b1, b2).bound(y1, y2).
export function ringBound(b1, b2, y1, y2) {
  return new RingBound(b1, b2).bound(y1, y2);
}

// The silence rule's floor: what the ring-out must fall below before the
// silent mode takes over, so that nothing still put out could round to
// anything but 0 as a float.
export const SILENCE_FLOOR = 2.0 ** -150;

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
    const h = this._dsp.heap, at = this._state >> 2;
    this._bound = new RingBound(h[at + 3], h[at + 4]);
    this._ringLeft = null; // a silence is measured again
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
    this._ringLeft = null;
  }

  // Gives the record back to the module; the filter is unusable after.
  dispose() {
    if (this._state) this._dsp.exports.bdsp_state_free(this._state);
    this._state = 0;
  }

  // Runs `frames` frames of `samples` from frame `start` in calls of at
  // most 256 frames in `mode`, through the module's memory.
  _call(samples, start, frames, mode) {
    const dsp = this._dsp;
    const e = dsp.exports;
    const ch = this.channels;
    const part = samples.subarray(start * ch, (start + frames) * ch);
    const at = dsp._dst >> 2;
    dsp.heap.set(part, at);
    (ch === 2 ? e.bdsp_work_stereo : e.bdsp_work)(this._state, dsp._dst,
                                                  frames, mode);
    part.set(dsp.heap.subarray(at, at + part.length));
  }

  // Whether frames [start, end) hold a sample other than zero.
  _sounds(samples, start, end) {
    const ch = this.channels;
    for (let i = start * ch; i < end * ch; ++i) {
      if (samples[i] !== 0) return true; // NaN too
    }
    return false;
  }

  // Calls with input from frame `start` up to `frames`; with
  // stopAtSilence, up to a call whose samples are all zero. Returns the
  // frames done.
  _inputCalls(samples, start, frames, stopAtSilence) {
    let block = start;
    for (; block < frames; block += BLOCK_FRAMES) {
      const n = Math.min(BLOCK_FRAMES, frames - block);
      if (stopAtSilence && !this._sounds(samples, block, block + n)) break;
      this._call(samples, block, n, INPUT | OUTPUT);
    }
    return Math.min(block, frames) - start;
  }

  // The frames of the run of all-zero calls from `start` on, at most
  // `calls` of them: whole calls of 256 frames, and a shorter last one
  // only where the signal ends. The first call is known to be all zero.
  _zeroCalls(samples, start, frames, calls) {
    const end = Math.min(frames, start + calls * BLOCK_FRAMES);
    const ch = this.channels;
    let zeros = end - start;
    for (let i = start * ch; i < end * ch; ++i) {
      if (samples[i] !== 0) {
        zeros = Math.floor(i / ch) - start;
        break;
      }
    }
    if (start + zeros === frames) return zeros;
    return Math.max(BLOCK_FRAMES, zeros - (zeros % BLOCK_FRAMES));
  }

  // The silence rule, measured at a call whose input is all zero: how many
  // more frames of zeros are fed as input before the silent mode, the
  // frames the exact ring-out takes to fall below SILENCE_FLOOR; null
  // when the last two inputs were not silent yet or no bound falls.
  _silenceRingFrames() {
    const h = this._dsp.heap, at = (this._state >> 2) + 5;
    let longest = 0;
    for (let c = 0; c < this.channels; ++c) {
      const x1 = h[at + 4 * c], x2 = h[at + 4 * c + 1];
      if (x1 !== 0 || x2 !== 0) return null;
      const frames = this._bound.framesUntil(h[at + 4 * c + 2],
                                             h[at + 4 * c + 3], SILENCE_FLOOR);
      if (frames === null) return null;
      longest = Math.max(longest, frames);
    }
    return longest;
  }

  // Filters the Float32Array `samples` in place, in calls of at most 256
  // frames with input (mode 3). With `silence`, a call whose samples are
  // all zero follows the silence rule of the Python module and the
  // front-ends (blockdsp-filter and the plugins): at the first such call
  // whose history holds no input, _silenceRingFrames counts the frames the
  // exact ring-out takes to round to 0; calls run with input until that
  // count has passed, then silent (mode 2), so that the library's tail
  // rule clears the history; calls it then refuses are left +0.0. A call
  // with input forgets the count.
  _run(samples, silence = true) {
    const ch = this.channels;
    const frames = samples.length / ch;
    let done = 0;
    while (done < frames) {
      const loud = this._inputCalls(samples, done, frames, silence);
      if (loud) {
        this._ringLeft = null; // a new silence is measured anew
        done += loud;
      }
      if (done === frames) break;
      if (this._ringLeft === null) this._ringLeft = this._silenceRingFrames();
      const ring = this._ringLeft;
      let count;
      if (ring === null || ring > 0) {
        const calls = ring === null ? 1 : Math.ceil(ring / BLOCK_FRAMES);
        count = this._zeroCalls(samples, done, frames, calls);
        this._inputCalls(samples, done, done + count, false);
        if (ring !== null) this._ringLeft = Math.max(0, ring - count);
      } else if (this._dsp.heapInt[(this._state >> 2) + 13] > BLOCK_FRAMES) {
        // The library would refuse these calls, history cleared.
        count = this._zeroCalls(samples, done, frames, frames);
        samples.fill(0, done * ch, (done + count) * ch);
      } else {
        count = Math.min(BLOCK_FRAMES, frames - done);
        this._call(samples, done, count, OUTPUT);
      }
      done += count;
    }
  }

  // What _run does with one call of `frames` frames (at most 256), on
  // samples that lie in the module's memory at `pointer` (`view` over at
  // least those): filtered there in place, with no copy and no array or
  // object made, for an AudioWorklet's process(). The same bits as
  // process() of those samples.
  _runInPlace(pointer, view, frames) {
    if (frames === 0) return;
    const e = this._dsp.exports;
    const work = this.channels === 2 ? e.bdsp_work_stereo : e.bdsp_work;
    if (this._sounds(view, 0, frames)) {
      work(this._state, pointer, frames, INPUT | OUTPUT);
      this._ringLeft = null; // a new silence is measured anew
      return;
    }
    if (this._ringLeft === null) this._ringLeft = this._silenceRingFrames();
    const ring = this._ringLeft;
    if (ring === null || ring > 0) {
      work(this._state, pointer, frames, INPUT | OUTPUT);
      if (ring !== null) this._ringLeft = Math.max(0, ring - frames);
    } else if (this._dsp.heapInt[(this._state >> 2) + 13] > BLOCK_FRAMES) {
      view.fill(0, 0, frames * this.channels); // refused: history cleared
    } else {
      work(this._state, pointer, frames, OUTPUT);
    }
  }

  // The filtered signal: a new Float32Array. x holds mono samples, or
  // interleaved stereo for a two-channel filter; any length, 0 included,
  // of any real numbers (converted to float). Continues from the previous
  // call's state. Every output bit is what 256-frame calls with input give,
  // up to where a silence's exact ring-out rounds to 0; from there exact
  // zeros (the rule is decided on calls of 256 frames from the start of
  // each process() call, so two splits of one signal can see the zeros
  // begin a few hundred frames apart, where the ring-out rounds to 0).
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
    for (let c = 0; c < this.channels; ++c) {
      const y1 = h[s + 5 + 4 * c + 2], y2 = h[s + 5 + 4 * c + 3];
      if (!(this._bound.bound(y1, y2) < TAIL_FLOOR)) return true;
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
      this._run(block, false);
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
