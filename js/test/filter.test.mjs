// The Filter object against an independent model of the recurrence, and
// against the library's own 256-frame calls: any split of a signal into
// process() calls gives the same bits.
import { test } from "node:test";
import assert from "node:assert/strict";
import { blockdsp, dsp, signal, bits } from "./load_package.mjs";

const DESIGNS = [
  ["lowpass", 1000, {}],
  ["highpass", 80, { rate: 44100 }],
  ["bandpass", 2000, { bandwidth: 300, rate: 96000 }],
  ["bandreject", 50, { bandwidth: 10 }],
  ["lowpass", 20000, { rate: 44100 }],
];

// y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2 in double from the floats,
// rounded once; the products of two floats are exact in double, so any
// order of fused or separate steps the library takes gives these sums.
function model(c, x, channels) {
  const [a0, a1, a2, b1, b2] = c;
  const y = new Float32Array(x.length);
  const h = [[0, 0, 0, 0], [0, 0, 0, 0]];
  for (let i = 0; i < x.length; ++i) {
    const k = h[i % channels];
    let ff = a1 * k[0] + a0 * x[i];
    ff = ff + a2 * k[1];
    const out = Math.fround(ff - b2 * k[3] - b1 * k[2]);
    k[1] = k[0]; k[0] = x[i]; k[3] = k[2]; k[2] = out;
    y[i] = out;
  }
  return y;
}

// The library called directly, 256 frames at a time.
function libraryCalls(kind, frequency, options, x) {
  const e = dsp.exports;
  const channels = options.channels ?? 1;
  const state = e.bdsp_state_new();
  e.bdsp_init(options.rate ?? 48000);
  e.bdsp_design(state, blockdsp.KINDS.indexOf(kind), frequency,
                options.bandwidth ?? 0);
  e.bdsp_reset(state);
  const buffer = e.bdsp_floats_new(256 * channels);
  const out = new Float32Array(x.length);
  const work = channels === 2 ? e.bdsp_work_stereo : e.bdsp_work;
  for (let start = 0; start < x.length; start += 256 * channels) {
    const part = x.subarray(start, start + 256 * channels);
    new Float32Array(e.memory.buffer, buffer, part.length).set(part);
    work(state, buffer, part.length / channels, 3);
    out.set(new Float32Array(e.memory.buffer, buffer, part.length), start);
  }
  e.bdsp_floats_free(buffer);
  e.bdsp_state_free(state);
  return out;
}

for (const [kind, frequency, options] of DESIGNS) {
  for (const channels of [1, 2]) {
    const name = `${kind} ${frequency} Hz ${JSON.stringify(options)} ` +
      `${channels} channel(s)`;
    const o = { ...options, channels };

    test(`${name}: equals the model and 256-frame library calls`, () => {
      const x = signal(3001 * channels, frequency);
      const f = new dsp.Filter(kind, frequency, o);
      const y = f.process(x);
      assert.deepEqual(bits(y), bits(model(f.coefficients, x, channels)));
      assert.deepEqual(bits(y), bits(libraryCalls(kind, frequency, o, x)));
    });

    test(`${name}: any split gives the same bits`, () => {
      const x = signal(2000 * channels, 7);
      const whole = new dsp.Filter(kind, frequency, o).process(x);
      const f = new dsp.Filter(kind, frequency, o);
      const parts = [];
      const cuts = [0, 1, 2, 3, 255, 256, 257, 700, 701, 1999, 2000];
      for (let i = 0; i + 1 < cuts.length; ++i) {
        parts.push(f.process(x.subarray(cuts[i] * channels,
                                        cuts[i + 1] * channels)));
      }
      const joined = new Float32Array(x.length);
      let at = 0;
      for (const p of parts) { joined.set(p, at); at += p.length; }
      assert.deepEqual(bits(joined), bits(whole));
    });
  }
}

test("process takes other arrays of numbers, and leaves its input alone", () => {
  const x = signal(300);
  const copy = Float32Array.from(x);
  const a = new dsp.Filter("lowpass", 500).process(x);
  assert.deepEqual(bits(x), bits(copy));
  const b = new dsp.Filter("lowpass", 500).process(Float64Array.from(x));
  const c = new dsp.Filter("lowpass", 500).process(Array.from(x));
  assert.deepEqual(bits(b), bits(a));
  assert.deepEqual(bits(c), bits(a));
  assert.equal(new dsp.Filter("lowpass", 500).process([]).length, 0);
});

test("tail: the ring-out is what silence gives, then nothing", () => {
  const f = new dsp.Filter("bandpass", 1000, { bandwidth: 20 });
  const twin = new dsp.Filter("bandpass", 1000, { bandwidth: 20 });
  assert.equal(f.tail().length, 0, "no input, no tail");
  const x = new Float32Array(100);
  x[0] = 1;
  f.process(x);
  twin.process(x);
  const ring = f.tail();
  assert.ok(ring.length > 256, `a narrow band rings long: ${ring.length}`);
  assert.ok(ring.length < blockdsp.TAIL_SECONDS * 48000);
  assert.deepEqual(bits(ring), bits(twin.process(new Float32Array(ring.length))));
  assert.equal(f.tail().length, 0, "rung out already");
  // The block tail() ran and dropped left the filter as before it.
  const after = f.process(signal(256, 3));
  assert.deepEqual(bits(after), bits(twin.process(signal(256, 3))));
});

test("tail of a stereo filter is interleaved, both channels rung out", () => {
  const f = new dsp.Filter("lowpass", 100, { channels: 2 });
  const x = new Float32Array(20);
  x[1] = 1; // right channel only
  f.process(x);
  const ring = f.tail();
  assert.equal(ring.length % 2, 0);
  assert.ok(ring.some((v, i) => i % 2 === 1 && v !== 0));
  assert.ok(ring.every((v, i) => i % 2 === 1 || v === 0));
});

test("reset clears the history, retune keeps it", () => {
  const x = signal(512, 11);
  const fresh = new dsp.Filter("highpass", 300).process(x);
  const f = new dsp.Filter("highpass", 300);
  f.process(signal(100, 5));
  f.reset();
  assert.deepEqual(bits(f.process(x)), bits(fresh));

  // Retuned between two parts: the model with the coefficients changing
  // there and the history carried over.
  const g = new dsp.Filter("lowpass", 1000);
  const first = g.process(x.subarray(0, 200));
  const before = g.coefficients;
  g.retune(3000);
  assert.equal(g.frequency, 3000);
  const second = g.process(x.subarray(200));
  const after = g.coefficients;
  assert.notDeepEqual(after, before);
  const whole = new dsp.Filter("lowpass", 1000);
  whole.process(x.subarray(0, 200));
  whole._dsp._design(whole._state, "lowpass", 3000, 0, 48000);
  assert.deepEqual(bits(second), bits(whole.process(x.subarray(200))));
  assert.notDeepEqual(bits(second),
    bits(new dsp.Filter("lowpass", 3000).process(x.subarray(200))),
    "the history carried over");
  assert.equal(first.length, 200);
  assert.throws(() => g.retune(0.5), /lowpass at 0.5 Hz is unusable/);
  assert.equal(g.frequency, 3000, "a refused retune changes nothing");
  const band = new dsp.Filter("bandpass", 1000, { bandwidth: 100 });
  band.retune(2000);
  assert.equal(band.bandwidth, 100, "the bandwidth stays unless given");
  band.retune(2000, { bandwidth: 50 });
  assert.equal(band.bandwidth, 50);
});

test("stored coefficients keep the design's exact identities", () => {
  for (const rate of [44100, 48000, 96000]) {
    const lp = dsp.coefficients("lowpass", 1234, { rate });
    assert.equal(lp[2], lp[0]);
    assert.equal(lp[1], Math.fround(2 * lp[0]));
    const hp = dsp.coefficients("highpass", 1234, { rate });
    assert.equal(hp[0] + hp[1] + hp[2], 0);
    const bp = dsp.coefficients("bandpass", 1234, { bandwidth: 100, rate });
    assert.ok(Object.is(bp[1], 0) && bp[2] === -bp[0]);
    const br = dsp.coefficients("bandreject", 1234, { bandwidth: 100, rate });
    assert.equal(br[3], br[1]);
  }
});

test("the usable range and the notch depth", () => {
  assert.equal(dsp.judge("lowpass", 1000), "usable");
  assert.equal(dsp.judge("lowpass", 0.5), "unstable");
  assert.equal(dsp.judge("lowpass", 30000), "out of range");
  assert.equal(dsp.judge("bandpass", 2, { bandwidth: 1 }), "inaccurate");
  const r = dsp.usableRange("lowpass", { rate: 48000 });
  assert.equal(blockdsp.gainDb([1, 0, 0, 0, 0], 100, 48000), 0);
  assert.ok(Math.abs(r.lowest - 2.71408) < 1e-4, String(r.lowest));
  assert.ok(Math.abs(r.highest - 23898.5) < 0.1, String(r.highest));
  // Deeper for a wide notch than for a narrow one at a low centre.
  const wide = dsp.notchDepthDb(1000, { bandwidth: 100, rate: 48000 });
  const narrow = dsp.notchDepthDb(50, { bandwidth: 10, rate: 48000 });
  assert.ok(wide > 90, String(wide));
  assert.ok(narrow > 30 && narrow < 45, String(narrow));
});
