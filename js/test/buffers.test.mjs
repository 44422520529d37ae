// The buffer functions against a plain model computing every element the
// same way (each product rounded to float, then the sum), over lengths
// that cross the package's chunks of the module's memory, in place and
// with a count shorter than the buffers.
import { test } from "node:test";
import assert from "node:assert/strict";
import { dsp, signal, bits } from "./load_package.mjs";

const r = Math.fround;
const LENGTHS = [0, 1, 3, 7, 64, 1001, 8192, 8195, 20000];

// [name, call(dst, src, n), model(d, s, i, n) -> new dst[i] or a stereo
//  pair, per]: per is 1 for sample counts, 2 for frame counts of a
//  stereo destination.
const CASES = [
  ["zero", (d, s, n) => dsp.zero(d, n), () => 0],
  ["copy", (d, s, n) => dsp.copy(d, s, null, n), (d, s, i) => s[i]],
  ["copy with gain", (d, s, n) => dsp.copy(d, s, -0.75, n),
   (d, s, i) => r(s[i] * r(-0.75))],
  ["add", (d, s, n) => dsp.add(d, s, undefined, n),
   (d, s, i) => r(d[i] + s[i])],
  ["add with gain", (d, s, n) => dsp.add(d, s, 0.3, n),
   (d, s, i) => r(d[i] + r(s[i] * r(0.3)))],
  ["amp", (d, s, n) => dsp.amp(d, 1.7, n), (d, s, i) => r(d[i] * r(1.7))],
];

for (const [name, call, model] of CASES) {
  for (const n of LENGTHS) {
    test(`${name} over ${n} samples`, () => {
      const d = signal(n + 5, n + 1), s = signal(n + 5, n + 2);
      const want = Float32Array.from(d);
      for (let i = 0; i < n; ++i) want[i] = model(d, s, i, n);
      call(d, s, n);
      assert.deepEqual(bits(d), bits(want), "the last 5 untouched too");
    });
  }
}

const STEREO = [
  ["addM2S", (d, s, n) => dsp.addM2S(d, s, { frames: n }),
   (d, s, i) => [r(d[2 * i] + s[i]), r(d[2 * i + 1] + s[i])]],
  ["addM2S with a gain", (d, s, n) => dsp.addM2S(d, s, 0.5, { frames: n }),
   (d, s, i) => { const p = r(s[i] * 0.5); return [r(d[2 * i] + p), r(d[2 * i + 1] + p)]; }],
  ["addM2S with two gains", (d, s, n) => dsp.addM2S(d, s, 0.25, -2, { frames: n }),
   (d, s, i) => [r(d[2 * i] + r(s[i] * 0.25)), r(d[2 * i + 1] + r(s[i] * -2))]],
  ["addS2S", (d, s, n) => dsp.addS2S(d, s, r(0.1), n),
   (d, s, i) => [r(d[2 * i] + r(s[2 * i] * r(0.1))),
                 r(d[2 * i + 1] + r(s[2 * i + 1] * r(0.1)))]],
];

for (const [name, call, model] of STEREO) {
  for (const n of [0, 1, 3, 4097, 5000]) {
    test(`${name} over ${n} frames`, () => {
      const d = signal(2 * n + 4, n + 3), s = signal(2 * n + 4, n + 4);
      const want = Float32Array.from(d);
      for (let i = 0; i < n; ++i) [want[2 * i], want[2 * i + 1]] = model(d, s, i);
      call(d, s, n);
      assert.deepEqual(bits(d), bits(want));
    });
  }
}

test("in place: the same buffer as source and destination", () => {
  const x = signal(9000, 9);
  const doubled = Float32Array.from(x, (v) => r(v + v));
  dsp.add(x, x);
  assert.deepEqual(bits(x), bits(doubled));
  const y = signal(9000, 10);
  const same = Float32Array.from(y);
  dsp.copy(y, y);
  assert.deepEqual(bits(y), bits(same));
});

test("the plain copy moves bits: NaN payloads and -0 survive", () => {
  const src = new Float32Array(new Uint32Array([0x7fa00001, 0x80000000,
                                                0xffc12345, 1]).buffer);
  const dst = new Float32Array(4);
  dsp.copy(dst, src);
  assert.deepEqual(bits(dst), bits(src));
});

test("counts default to the whole buffer; 0 touches nothing", () => {
  const d = signal(10, 1);
  const keep = Float32Array.from(d);
  dsp.amp(d, 0, 0);
  assert.deepEqual(bits(d), bits(keep));
  dsp.zero(d);
  assert.ok(d.every((v) => Object.is(v, 0)));
});
