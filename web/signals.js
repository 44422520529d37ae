// Test signals made from integer bit patterns only, so that the page, the
// browser test and the native reference program build the same floats.

// A fixed noise in [-0.5, 0.5): a 32-bit LCG's top 23 bits as the mantissa
// of a float in [1, 2), minus 1.5 (exact).
export function fixedNoise(n, seed = 1) {
  const out = new Float32Array(n);
  const word = new Uint32Array(1);
  const asFloat = new Float32Array(word.buffer);
  let s = seed >>> 0;
  for (let i = 0; i < n; ++i) {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    word[0] = 0x3f800000 | (s >>> 9);
    out[i] = asFloat[0] - 1.5;
  }
  return out;
}

// FNV-1a over the 32-bit words of the floats, as 16 hex digits.
export function digest(samples) {
  const words = new Uint32Array(samples.buffer, samples.byteOffset,
                                samples.length);
  let h = 0xcbf29ce484222325n;
  const mask = (1n << 64n) - 1n;
  for (const w of words) {
    h ^= BigInt(w);
    h = (h * 0x100000001b3n) & mask;
  }
  return h.toString(16).padStart(16, "0");
}
