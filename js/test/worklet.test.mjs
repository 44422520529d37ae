// The AudioWorklet processor run outside a browser: the globals of an
// AudioWorkletGlobalScope stood in for, render quanta fed by hand. Its
// output must equal a Filter chain fed the same signal, retuned at the
// same frames by its AudioParams or its messages.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { dsp, packageDir, signal, bits } from "./load_package.mjs";

const registered = {};
globalThis.AudioWorkletProcessor = class {
  constructor() {
    this.posted = [];
    this.port = { postMessage: (m) => this.posted.push(m), onmessage: null };
  }
};
globalThis.registerProcessor = (name, processor) => {
  registered[name] = processor;
};
globalThis.sampleRate = 48000;
await import(pathToFileURL(path.join(packageDir, "worklet-processor.js")).href);
const Processor = registered["blockdsp-filter-chain"];

function processor(chain, channels) {
  return new Processor({ processorOptions: { module: dsp.module, chain, channels } });
}

// Runs `quanta` render quanta of the interleaved signal x through p;
// before quantum q, events[q](p, parameters) may change something.
function render(p, x, channels, quanta, events = {}) {
  const parameters = { frequency: new Float32Array([0]),
                       bandwidth: new Float32Array([0]) };
  const out = new Float32Array(x.length);
  for (let q = 0; q < quanta; ++q) {
    if (events[q]) events[q](p, parameters);
    const input = [], output = [];
    for (let c = 0; c < channels; ++c) {
      input.push(Float32Array.from({ length: 128 },
                                   (_, i) => x[(q * 128 + i) * channels + c]));
      output.push(new Float32Array(128));
    }
    assert.equal(p.process([input], [output], parameters), true);
    for (let c = 0; c < channels; ++c) {
      for (let i = 0; i < 128; ++i) out[(q * 128 + i) * channels + c] = output[c][i];
    }
  }
  return out;
}

// The same through Filters, processed in the given pieces of frames, with
// retune(filters) called where a piece ends.
function chainOf(chain, channels, x, pieces) {
  const filters = chain.map((s) => new dsp.Filter(s.kind, s.frequency,
    { bandwidth: s.bandwidth ?? null, rate: 48000, channels }));
  const out = new Float32Array(x.length);
  let at = 0;
  for (const [frames, then] of pieces) {
    let part = x.subarray(at * channels, (at + frames) * channels);
    for (const f of filters) part = f.process(part);
    out.set(part, at * channels);
    at += frames;
    if (then) then(filters);
  }
  return out;
}

const CHAIN = [{ kind: "highpass", frequency: 80 },
               { kind: "bandreject", frequency: 1000, bandwidth: 100 }];

for (const channels of [1, 2]) {
  test(`${channels} channel(s): the chain's bits, quantum by quantum`, () => {
    const x = signal(20 * 128 * channels, 21);
    const got = render(processor(CHAIN, channels), x, channels, 20);
    assert.deepEqual(bits(got), bits(chainOf(CHAIN, channels, x, [[20 * 128]])));
  });

  test(`${channels} channel(s): the AudioParams retune the tuned stage`, () => {
    const x = signal(12 * 128 * channels, 22);
    const got = render(processor(CHAIN, channels), x, channels, 12, {
      4: (p, a) => { a.frequency[0] = 200; },
      8: (p, a) => { a.frequency[0] = 0; }, // 0: the design stays as it is
    });
    const want = chainOf(CHAIN, channels, x, [
      [4 * 128, (f) => f[0].retune(200)], [8 * 128]]);
    assert.deepEqual(bits(got), bits(want));
  });
}

// Noise, then silence long enough for the chain to ring out, twice.
function burstsOfNoise(channels) {
  const quanta = [[10, 31], [180, 0], [3, 32], [180, 0]];
  const total = quanta.reduce((n, [q]) => n + q, 0);
  const x = new Float32Array(total * 128 * channels);
  let at = 0;
  for (const [q, seed] of quanta) {
    if (seed) x.set(signal(q * 128 * channels, seed), at);
    at += q * 128 * channels;
  }
  return [x, total];
}

for (const channels of [1, 2]) {
  test(`${channels} channel(s): silence after noise rings out to exact zeros as Filters do`, () => {
    const [x, quanta] = burstsOfNoise(channels);
    const got = render(processor(CHAIN, channels), x, channels, quanta);
    const pieces = Array.from({ length: quanta }, () => [128]);
    assert.deepEqual(bits(got), bits(chainOf(CHAIN, channels, x, pieces)));
    // Both silences: first a ring-out, then +0.0 up to the next noise.
    for (const [from, to] of [[10, 190], [193, quanta]]) {
      const silence = got.subarray(from * 128 * channels, to * 128 * channels);
      assert.ok(silence.subarray(0, 128 * channels).some((v) => v !== 0),
                "it rings out first");
      const end = silence.subarray(silence.length - 20 * 128 * channels);
      assert.ok(end.every((v) => Object.is(v, 0)),
                `exact zeros before frame ${to * 128}`);
    }
  });
}

test("messages retune any stage and reset the chain", () => {
  const x = signal(10 * 128, 23);
  const got = render(processor(CHAIN, 1), x, 1, 10, {
    3: (p) => p.port.onmessage({ data: { type: "retune", stage: 1,
                                         frequency: 2000, bandwidth: 300 } }),
    6: (p) => p.port.onmessage({ data: { type: "reset" } }),
  });
  const want = chainOf(CHAIN, 1, x, [
    [3 * 128, (f) => f[1].retune(2000, { bandwidth: 300 })],
    [3 * 128, (f) => { for (const g of f) g.reset(); }],
    [4 * 128]]);
  assert.deepEqual(bits(got), bits(want));
});

test("a refused design is answered on the port and not used", () => {
  const x = signal(6 * 128, 24);
  const p = processor(CHAIN, 1);
  const got = render(p, x, 1, 6, {
    2: (q, a) => { a.frequency[0] = 0.5; },
    4: (q) => q.port.onmessage({ data: { type: "retune", stage: 1,
                                         frequency: 40, bandwidth: 0.8 } }),
  });
  assert.deepEqual(bits(got), bits(chainOf(CHAIN, 1, x, [[6 * 128]])));
  assert.equal(p.posted.length, 2);
  assert.match(p.posted[0].message, /highpass at 0.5 Hz at 48000 Hz: is unstable/);
  assert.match(p.posted[1].message, /^bandreject at 40 Hz with a bandwidth of 0.8 Hz is unusable at 48000 Hz/);
});

test("an unconnected input is filtered as silence", () => {
  const p = processor([{ kind: "lowpass", frequency: 1000 }], 1);
  const x = signal(128, 25);
  const first = render(p, x, 1, 1);
  const output = [new Float32Array(128)];
  p.process([[]], [output], { frequency: [0], bandwidth: [0] });
  const f = new dsp.Filter("lowpass", 1000);
  f.process(x);
  assert.deepEqual(bits(output[0]), bits(f.process(new Float32Array(128))));
  assert.ok(output[0].some((v) => v !== 0), "it rings on");
  assert.equal(first.length, 128);
});
