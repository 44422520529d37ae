// The package under test: BLOCKDSP_PACKAGE names its folder (an installed
// node_modules/blockdsp, say); by default the one a WebAssembly build
// assembles in build/ci-wasm/npm/blockdsp.
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const packageDir = process.env.BLOCKDSP_PACKAGE ??
  path.join(here, "..", "..", "build", "ci-wasm", "npm", "blockdsp");

export const blockdsp = await import(
  pathToFileURL(path.join(packageDir, "index.js")).href);
export const dsp = await blockdsp.load();

// A fixed sequence of samples: splitmix64 bits made into floats of audio
// range, with some large, tiny and zero ones.
export function signal(n, seed = 1) {
  let s = BigInt(seed);
  const out = new Float32Array(n);
  const mask = (1n << 64n) - 1n;
  for (let i = 0; i < n; ++i) {
    s = (s + 0x9E3779B97F4A7C15n) & mask;
    let z = s;
    z = ((z ^ (z >> 30n)) * 0xBF58476D1CE4E5B9n) & mask;
    z = ((z ^ (z >> 27n)) * 0x94D049BB133111EBn) & mask;
    z ^= z >> 31n;
    const u = Number(z >> 11n) / 2 ** 53; // [0, 1)
    const kind = Number(z & 15n);
    out[i] = kind === 0 ? 0 : kind === 1 ? (u - 0.5) * 1e6
      : kind === 2 ? (u - 0.5) * 1e-30 : 2 * u - 1;
  }
  return out;
}

// The float's bits, so that -0 and +0 differ and NaNs compare.
export function bits(a) {
  return Array.from(new Uint32Array(a.buffer, a.byteOffset, a.length));
}
