// Which filter designs are usable, judged on the coefficients the library
// stores: the same rule, and the same messages, as the Python module.
//
// The library designs in double and stores each coefficient as a float. At
// low frequencies those floats no longer describe the filter asked for: the
// poles reach the unit circle, or the gain is far from the intended one. A
// design is usable when
//   - the sample rate is a positive integer, and every frequency (the
//     cutoff, or the centre and the bandwidth) is finite and, as the float
//     the library receives, lies strictly between 0 and half the rate;
//   - the stored filter is stable: |b2| < 1 and |b1| < 1 + b2;
//   - its gain |H(e^jw)|, computed in double from the stored floats, is
//     within 0.5 dB of the same design computed in double throughout, at
//     the cutoff (lowpass, highpass), at the centre and the band edges
//     centre +- bandwidth/2 (bandpass) or at the band edges (band-reject),
//     an edge only where it lies strictly between 0 and half the rate;
//   - a band-reject is at least NOTCH_FLOOR_DB (20 dB) deep at its centre.
// This is the rule of blockdsp-filter, the plugins and the Python module.
// A refused design is told the lowest frequency that works at its rate: on
// a grid of 1/96-octave steps from 0.001 Hz, the smallest grid point from
// which every grid point up to a quarter of the rate is usable (with the
// same bandwidth); above a quarter of the rate, the highest such point.
//
// `stored(kind, frequency, bandwidth, rate)` designs through the library
// and returns [a0, a1, a2, b1, b2] as it stores them.
import { floatRepr, formatG, repr } from "./format.js";

export const KINDS = ["lowpass", "highpass", "bandpass", "bandreject"];
export const BAND_KINDS = ["bandpass", "bandreject"];
export const TOLERANCE_DB = 0.5;
export const USABLE = "usable";
export const OUT_OF_RANGE = "out of range";
export const UNSTABLE = "unstable";
export const INACCURATE = "inaccurate";
export const SHALLOW_NOTCH = "shallow notch";
export const MAX_RATE = 2 ** 31 - 1;
export const NOTCH_FLOOR_DB = 20.0; // a shallower notch is refused
export const NOTCH_WARN_DB = 60.0; // a shallower one comes with a warning

const PI = 3.141592653589793; // the library's constant

export function checkKind(kind) {
  if (!KINDS.includes(kind)) {
    throw new RangeError(
      "kind must be one of " + KINDS.map(repr).join(", ") + ", not " +
        repr(kind));
  }
  return kind;
}

export function checkRate(rate) {
  if (typeof rate !== "number" || !Number.isInteger(rate) || rate < 1 ||
      rate > MAX_RATE) {
    throw new RangeError(
      "the sample rate must be an integer number of hertz from 1 to " +
        MAX_RATE + ", not " + repr(rate));
  }
  return rate;
}

export function number(name, value) {
  if (typeof value !== "number") {
    throw new RangeError(name + " must be a number, not " + repr(value));
  }
  return value;
}

// The library's design formulas, every value kept in double.
export function exactCoefficients(kind, f, bw, fs) {
  if (kind === "lowpass") {
    const c = 1.0 / Math.tan((PI * f) / fs);
    const a = 1.0 / (1.0 + Math.sqrt(2.0) * c + c * c);
    return [a, 2.0 * a, a, 2.0 * (1.0 - c * c) * a,
            (1.0 - Math.sqrt(2.0) * c + c * c) * a];
  }
  if (kind === "highpass") {
    const c = Math.tan((PI * f) / fs);
    const a = 1.0 / (1.0 + Math.sqrt(2.0) * c + c * c);
    return [a, -2.0 * a, a, 2.0 * (c * c - 1.0) * a,
            (1.0 - Math.sqrt(2.0) * c + c * c) * a];
  }
  if (kind === "bandpass") {
    const c = 1.0 / Math.tan((PI * bw) / fs);
    const d = 2.0 * Math.cos((2.0 * PI * f) / fs);
    const a = 1.0 / (1.0 + c);
    return [a, 0.0, -a, -a * d * c, (c - 1.0) * a];
  }
  const c = Math.tan((PI * bw) / fs);
  const d = 2.0 * Math.cos((2.0 * PI * f) / fs);
  const a = 1.0 / (1.0 + c);
  return [a, -a * d, a, -a * d, (1.0 - c) * a];
}

// Both poles strictly inside the unit circle.
export function isStable(c) {
  return Math.abs(c[4]) < 1.0 && Math.abs(c[3]) < 1.0 + c[4];
}

// 20 log10 |H(e^jw)| at `frequency` hertz, in double; -Infinity at a zero,
// Infinity at a pole.
export function gainDb(c, frequency, rate) {
  const w = (-2.0 * PI * frequency) / rate;
  const re1 = Math.cos(w), im1 = Math.sin(w);
  const re2 = re1 * re1 - im1 * im1, im2 = 2.0 * re1 * im1;
  const nRe = c[0] + c[1] * re1 + c[2] * re2;
  const nIm = c[1] * im1 + c[2] * im2;
  const dRe = 1.0 + c[3] * re1 + c[4] * re2;
  const dIm = c[3] * im1 + c[4] * im2;
  if (dRe === 0 && dIm === 0) return Infinity;
  const magnitude = Math.hypot(nRe, nIm) / Math.hypot(dRe, dIm);
  return magnitude > 0 ? 20.0 * Math.log10(magnitude) : -Infinity;
}

// Where the gain is compared: the cutoff; a bandpass's centre and band
// edges; a band-reject's band edges; each edge only where it lies strictly
// between 0 and half the rate.
function checkPoints(kind, frequency, bandwidth, rate) {
  const points = kind === "bandreject" ? [] : [frequency];
  if (BAND_KINDS.includes(kind)) {
    for (const edge of [frequency - bandwidth / 2.0,
                        frequency + bandwidth / 2.0]) {
      if (inside(edge, rate)) points.push(edge);
    }
  }
  return points;
}

function inside(value, rate) {
  return value > 0.0 && value < rate / 2.0;
}

// Every frequency the library receives lies in (0, rate/2).
export function inRange(kind, frequency, bandwidth, rate) {
  if (!(Number.isFinite(frequency) && inside(Math.fround(frequency), rate))) {
    return false;
  }
  if (BAND_KINDS.includes(kind)) {
    return Number.isFinite(bandwidth) && inside(Math.fround(bandwidth), rate);
  }
  return true;
}

// USABLE, OUT_OF_RANGE, UNSTABLE, INACCURATE (gain off by more than the
// tolerance at a check point) or SHALLOW_NOTCH (a band-reject less than
// NOTCH_FLOOR_DB deep at its centre).
export function judge(stored, kind, frequency, bandwidth, rate,
                      toleranceDb = TOLERANCE_DB) {
  if (!inRange(kind, frequency, bandwidth, rate)) return OUT_OF_RANGE;
  const bw = bandwidth ?? 0.0;
  const s = stored(kind, Math.fround(frequency), Math.fround(bw), rate);
  if (!isStable(s)) return UNSTABLE;
  const exact = exactCoefficients(kind, frequency, bw, rate);
  for (const point of checkPoints(kind, frequency, bw, rate)) {
    const error = gainDb(s, point, rate) - gainDb(exact, point, rate);
    if (!(Math.abs(error) <= toleranceDb)) return INACCURATE; // nan too
  }
  if (kind === "bandreject" && !(-gainDb(s, frequency, rate) >= NOTCH_FLOOR_DB)) {
    return SHALLOW_NOTCH;
  }
  return USABLE;
}

function* grid(rate) {
  for (let step = 0; ; ++step) {
    const g = 0.001 * 2.0 ** (step / 96.0);
    if (!(g < rate / 2.0)) return;
    yield g;
  }
}

export function lowestUsable(stored, kind, bandwidth, rate) {
  let lowest = null;
  const quarter = rate / 4.0;
  for (const g of grid(rate)) {
    const ok = judge(stored, kind, g, bandwidth, rate) === USABLE;
    if (ok && lowest === null) lowest = g;
    if (!ok && g <= quarter) lowest = null;
    if (g > quarter && lowest !== null) break;
  }
  return lowest;
}

export function highestUsable(stored, kind, bandwidth, rate) {
  let highest = null;
  for (const g of grid(rate)) {
    if (g < rate / 4.0) continue;
    if (judge(stored, kind, g, bandwidth, rate) !== USABLE) break;
    highest = g;
  }
  return highest;
}

export function hertz(value) {
  return formatG(value, 6) + " Hz";
}

// Throws RangeError unless the design is usable; the message names the
// valid range, or the lowest frequency that works at this rate.
export function checkDesign(stored, kind, frequency, bandwidth, rate) {
  const band = BAND_KINDS.includes(kind);
  const what = band ? "centre" : "cutoff";
  const nyquist = hertz(rate / 2.0);
  if (!Number.isFinite(frequency) || !inside(Math.fround(frequency), rate)) {
    throw new RangeError(
      `${kind}: the ${what} must be a finite frequency strictly between 0 ` +
        `and ${nyquist} (half the rate ${rate} Hz), not ` +
        floatRepr(frequency));
  }
  if (band && !inRange(kind, frequency, bandwidth, rate)) {
    throw new RangeError(
      `${kind}: the bandwidth must be a finite frequency strictly between ` +
        `0 and ${nyquist} (half the rate ${rate} Hz), not ` +
        floatRepr(bandwidth));
  }
  const fault = judge(stored, kind, frequency, bandwidth, rate);
  if (fault === USABLE) return;
  const design = `${kind} at ${hertz(frequency)}` +
    (band ? ` with a bandwidth of ${hertz(bandwidth)}` : "");
  let reason;
  if (fault === UNSTABLE) {
    reason = "the library's float coefficients make it unstable";
  } else if (fault === SHALLOW_NOTCH) {
    const depth = notchDepth(stored, kind, frequency, bandwidth, rate);
    reason = "with the library's float coefficients its notch is only " +
      `${depth.toFixed(1)} dB deep at the centre, less than ` +
      `${formatG(NOTCH_FLOOR_DB)} dB (the depth follows how the ` +
      "coefficients round, so a slightly different centre or bandwidth " +
      "can be much deeper)";
  } else {
    reason = "with the library's float coefficients its gain is more than " +
      formatG(TOLERANCE_DB) + " dB off the intended response";
  }
  const high = frequency > rate / 4.0;
  const limit = high ? highestUsable(stored, kind, bandwidth, rate)
                     : lowestUsable(stored, kind, bandwidth, rate);
  const advice = limit === null
    ? `no ${what} works at this rate with this bandwidth`
    : `the ${high ? "highest" : "lowest"} ${what} that works at ${rate} Hz` +
      (band ? " with this bandwidth" : "") + ` is ${hertz(limit)}`;
  throw new RangeError(
    `${design} is unusable at ${rate} Hz: ${reason}; ${advice}`);
}

// How deep a band-reject's notch is: minus its gain at the centre, in dB,
// from the stored coefficients (Infinity for an exact zero).
export function notchDepthDb(coefficients, centre, rate) {
  return -gainDb(coefficients, centre, rate);
}

// The same for a design; null for the other kinds.
export function notchDepth(stored, kind, frequency, bandwidth, rate) {
  if (kind !== "bandreject") return null;
  const c = stored(kind, Math.fround(frequency), Math.fround(bandwidth), rate);
  return notchDepthDb(c, frequency, rate);
}

// The warning for a usable band-reject design whose notch is shallower
// than NOTCH_WARN_DB, else null.
export function notchWarning(stored, kind, frequency, bandwidth, rate) {
  const depth = notchDepth(stored, kind, frequency, bandwidth, rate);
  if (depth === null || !(depth < NOTCH_WARN_DB)) return null;
  return `bandreject at ${hertz(frequency)} with a bandwidth of ` +
    `${hertz(bandwidth)} at ${rate} Hz: with the library's float ` +
    `coefficients the notch is only ${depth.toFixed(1)} dB deep at its ` +
    "centre; the depth follows how the coefficients round, so a slightly " +
    "different centre or bandwidth can be much deeper";
}
