// Silent input follows the Python module's rule (and that of
// blockdsp-filter and the plugins): once the exact ring-out has fallen
// below what rounds to 0, the filter goes silent and puts out exact zeros.
// The digests below are the Python module's Filter.process output for the
// same signals, whole and in pieces of 3000 frames, bit for bit.
import { test } from "node:test";
import assert from "node:assert/strict";
import { dsp } from "./load_package.mjs";

function noise(n, seed) {
  const words = new Uint32Array(n);
  let s = seed >>> 0;
  for (let i = 0; i < n; ++i) {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    words[i] = 0x3f800000 | (s >>> 9);
  }
  return Float32Array.from(new Float32Array(words.buffer), (v) => v - 1.5);
}

// Bursts of noise between long silences.
function signal(ch) {
  const parts = [noise(1000 * ch, 1), new Float32Array(40000 * ch),
                 noise(300 * ch, 2), new Float32Array(5000 * ch),
                 noise(7 * ch, 3), new Float32Array(20000 * ch)];
  const out = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}

function digest(a) {
  let h = 0xcbf29ce484222325n;
  for (const w of new Uint32Array(a.buffer, a.byteOffset, a.length)) {
    h = ((h ^ BigInt(w)) * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return h.toString(16).padStart(16, "0");
}

// [kind, frequency, bandwidth, channels, whole, in pieces, zeros at the end]
const CASES = [
  ["lowpass", 1000, null, 1, "a52c63878b6e47bb", "732718b0185e16fb", 18435],
  ["bandpass", 440, 2, 1, "181ed1c3ffe114cd", "181ed1c3ffe114cd", 0],
  ["highpass", 30, null, 2, "3ebbd87c7c535d44", "3dc38ca8526ea244", 0],
];

for (const [kind, frequency, bandwidth, channels, whole, pieces, zeros] of CASES) {
  test(`${kind} ${frequency} Hz, ${channels} channel(s): the Python module's bits`, () => {
    const x = signal(channels);
    const options = { bandwidth, rate: 48000, channels };
    const y = new dsp.Filter(kind, frequency, options).process(x);
    assert.equal(digest(y), whole);
    const f = new dsp.Filter(kind, frequency, options);
    const parts = new Float32Array(x.length);
    for (let i = 0; i < x.length; i += 3000 * channels) {
      parts.set(f.process(x.subarray(i, i + 3000 * channels)), i);
    }
    assert.equal(digest(parts), pieces);
    const end = y.subarray(y.length - 20000 * channels);
    assert.equal(end.filter((v) => Object.is(v, 0)).length, zeros);
  });
}
