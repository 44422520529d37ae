// Arguments are checked with the Python module's rules and messages: the
// expected messages below are the ones blockdsp (Python) gives for the
// same calls, word for word.
import { test } from "node:test";
import assert from "node:assert/strict";
import { dsp } from "./load_package.mjs";

// [kind, frequency, options, message or null for a design that works]
const FILTER_CASES = [
  ["notch", 1000.0, {}, "kind must be one of 'lowpass', 'highpass', 'bandpass', 'bandreject', not 'notch'"],
  ["lowpass", 1000.0, {"rate": 0}, "the sample rate must be an integer number of hertz from 1 to 2147483647, not 0"],
  ["lowpass", 1000.0, {"rate": 44100.5}, "the sample rate must be an integer number of hertz from 1 to 2147483647, not 44100.5"],
  ["lowpass", "abc", {}, "cutoff must be a number, not 'abc'"],
  ["lowpass", null, {}, "cutoff must be a number, not None"],
  ["lowpass", 30000.0, {"rate": 48000}, "lowpass: the cutoff must be a finite frequency strictly between 0 and 24000 Hz (half the rate 48000 Hz), not 30000.0"],
  ["lowpass", -1.0, {}, "lowpass: the cutoff must be a finite frequency strictly between 0 and 24000 Hz (half the rate 48000 Hz), not -1.0"],
  ["lowpass", NaN, {}, "lowpass: the cutoff must be a finite frequency strictly between 0 and 24000 Hz (half the rate 48000 Hz), not nan"],
  ["lowpass", 1000.0, {"bandwidth": 10.0}, "a lowpass takes no bandwidth"],
  ["bandpass", 1000.0, {}, "a bandpass needs a bandwidth in hertz"],
  ["bandpass", 1000.0, {"bandwidth": 0.0}, "bandpass: the bandwidth must be a finite frequency strictly between 0 and 24000 Hz (half the rate 48000 Hz), not 0.0"],
  ["bandreject", 1000.0, {"bandwidth": 30000.0}, "bandreject: the bandwidth must be a finite frequency strictly between 0 and 24000 Hz (half the rate 48000 Hz), not 30000.0"],
  ["lowpass", 1000.0, {"channels": 3}, "channels must be 1 or 2, not 3"],
  ["lowpass", 0.5, {"rate": 48000}, "lowpass at 0.5 Hz is unusable at 48000 Hz: the library's float coefficients make it unstable; the lowest cutoff that works at 48000 Hz is 2.71408 Hz"],
  ["highpass", 0.01, {"rate": 96000}, "highpass at 0.01 Hz is unusable at 96000 Hz: the library's float coefficients make it unstable; the lowest cutoff that works at 96000 Hz is 5.42817 Hz"],
  ["lowpass", 23999.0, {"rate": 48000}, "lowpass at 23999 Hz is unusable at 48000 Hz: the library's float coefficients make it unstable; the highest cutoff that works at 48000 Hz is 23898.5 Hz"],
  ["bandpass", 2.0, {"bandwidth": 1.0, "rate": 48000}, "bandpass at 2 Hz with a bandwidth of 1 Hz is unusable at 48000 Hz: with the library's float coefficients its gain is more than 0.5 dB off the intended response; the lowest centre that works at 48000 Hz with this bandwidth is 29.4045 Hz"],
  ["bandreject", 50.0, {"bandwidth": 0.001, "rate": 48000}, "bandreject at 50 Hz with a bandwidth of 0.001 Hz is unusable at 48000 Hz: with the library's float coefficients its gain is more than 0.5 dB off the intended response; the lowest centre that works at 48000 Hz with this bandwidth is 12388.5 Hz"],
  ["lowpass", 1e-05, {"rate": 44100}, "lowpass at 1e-05 Hz is unusable at 44100 Hz: the library's float coefficients make it unstable; the lowest cutoff that works at 44100 Hz is 2.48883 Hz"],
  ["highpass", 23990.0, {"rate": 48000}, null],
  ["lowpass", 1000.0, {"channels": 2}, null],
  ["lowpass", 1000.0, {"rate": 0, "channels": 3}, "channels must be 1 or 2, not 3"],
  ["bandreject", 40.0, {"bandwidth": 0.8, "rate": 44100}, "bandreject at 40 Hz with a bandwidth of 0.8 Hz is unusable at 44100 Hz: with the library's float coefficients its notch is only 19.8 dB deep at the centre, less than 20 dB (the depth follows how the coefficients round, so a slightly different centre or bandwidth can be much deeper); the lowest centre that works at 44100 Hz with this bandwidth is 35.9927 Hz"],
  ["bandreject", 50.0, {"bandwidth": 0.2, "rate": 96000}, "bandreject at 50 Hz with a bandwidth of 0.2 Hz is unusable at 96000 Hz: with the library's float coefficients its gain is more than 0.5 dB off the intended response; the lowest centre that works at 96000 Hz with this bandwidth is 862.85 Hz"],
  ["bandpass", 100.0, {"bandwidth": 300.0, "rate": 48000}, null],
  ["bandpass", 23900.0, {"bandwidth": 400.0, "rate": 48000}, null],
  ["bandreject", 10.0, {"bandwidth": 40.0, "rate": 48000}, null],
  ["lowpass", 1000.0, {"rate": "48000"}, "the sample rate must be an integer number of hertz from 1 to 2147483647, not '48000'"],
  ["lowpass", true, {}, "cutoff must be a number, not True"],
  ["bandpass", 1000.0, {"bandwidth": "wide"}, "bandwidth must be a number, not 'wide'"],
];

for (const [kind, frequency, options, message] of FILTER_CASES) {
  test(`Filter(${JSON.stringify(kind)}, ${frequency}, ` +
       `${JSON.stringify(options)})`, () => {
    const make = () => new dsp.Filter(kind, frequency, options);
    if (message === null) {
      assert.doesNotThrow(make);
    } else {
      assert.throws(make, (e) => e instanceof RangeError &&
                    e.message === message, message);
    }
  });
}

// [design, the Python module's ShallowNotchWarning text or null]
const WARNINGS = [
  [[50, 10, 48000], "bandreject at 50 Hz with a bandwidth of 10 Hz at 48000 Hz: with the library's float coefficients the notch is only 38.1 dB deep at its centre; the depth follows how the coefficients round, so a slightly different centre or bandwidth can be much deeper"],
  [[50, 0.5, 48000], "bandreject at 50 Hz with a bandwidth of 0.5 Hz at 48000 Hz: with the library's float coefficients the notch is only 20.8 dB deep at its centre; the depth follows how the coefficients round, so a slightly different centre or bandwidth can be much deeper"],
  [[1000, 100, 48000], null],
];

for (const [[centre, bandwidth, rate], warning] of WARNINGS) {
  test(`a notch at ${centre} Hz, ${bandwidth} Hz wide, at ${rate} Hz warns: ${warning !== null}`, () => {
    const f = new dsp.Filter("bandreject", centre, { bandwidth, rate });
    assert.equal(f.warning, warning);
    const g = new dsp.Filter("bandreject", 1000, { bandwidth: 100, rate });
    g.retune(centre, { bandwidth });
    assert.equal(g.warning, warning, "retune sets it too");
  });
}

test("integer samples are refused, as their scale is unknown", () => {
  const f = new dsp.Filter("lowpass", 1000);
  assert.throws(() => f.process(new Int16Array(3)), { message:
    "x has dtype int16: integer samples are not filtered, since their scale is unknown; give floats instead, for full-scale PCM Float32Array.from(x, (v) => v / 32768)" });
  assert.throws(() => f.process(new Uint8Array(3)), { message:
    "x has dtype uint8: integer samples are not filtered, since their scale is unknown; give floats instead, for full-scale PCM Float32Array.from(x, (v) => (v - 128) / 128)" });
});

test("retune keeps what it is not given, and refuses as the constructor does", () => {
  const f = new dsp.Filter("bandpass", 1000, { bandwidth: 100, rate: 44100 });
  f.retune(undefined, { rate: 96000 });
  assert.deepEqual([f.frequency, f.bandwidth, f.rate], [1000, 100, 96000]);
  assert.deepEqual(f.coefficients,
    dsp.coefficients("bandpass", 1000, { bandwidth: 100, rate: 96000 }));
  assert.throws(() => f.retune(1000, { rate: 0 }), { message:
    "the sample rate must be an integer number of hertz from 1 to 2147483647, not 0" });
  assert.throws(() => f.retune(1000, { bandwidth: 0 }), { message:
    "bandpass: the bandwidth must be a finite frequency strictly between 0 and 48000 Hz (half the rate 96000 Hz), not 0.0" });
  assert.deepEqual([f.frequency, f.bandwidth, f.rate], [1000, 100, 96000]);
});

test("process refuses what is not numbers, and odd stereo", () => {
  const mono = new dsp.Filter("lowpass", 1000);
  const stereo = new dsp.Filter("lowpass", 1000, { channels: 2 });
  assert.throws(() => mono.process("abc"),
                { message: "x must hold real numbers, not string" });
  assert.throws(() => mono.process([1, "2"]),
                { message: "x must hold real numbers, not Array" });
  assert.throws(() => stereo.process(new Float32Array(3)),
                { message: "x: interleaved stereo holds an even number of samples, not 3" });
});

const f32 = (n) => new Float32Array(n);

// [what, call, message]
const BUFFER_CASES = [
  ["zero of an Array", () => dsp.zero([1, 2]),
   "buffer must be a Float32Array, not Array"],
  ["copy into a Float64Array", () => dsp.copy(new Float64Array(2), f32(2)),
   "dst must be a Float32Array, not Float64Array"],
  ["a count that is no integer", () => dsp.zero(f32(4), 1.5),
   "n must be an integer, not 1.5"],
  ["a negative count", () => dsp.zero(f32(4), -1),
   "n must be between 0 and 4294967295, not -1"],
  ["a count beyond the buffer", () => dsp.amp(f32(4), 2, 5),
   "buffer holds 4 samples, fewer than the 5 the samples need"],
  ["a source shorter than the count", () => dsp.add(f32(8), f32(4)),
   "src holds 4 samples, fewer than the 8 the samples need"],
  ["a gain that is no number", () => dsp.copy(f32(4), f32(4), "2"),
   "gain must be a number, not '2'"],
  ["buffers that partly overlap", () => {
    const b = f32(10);
    dsp.add(b.subarray(0, 5), b.subarray(2, 7));
  }, "dst and src overlap other than by being the same buffer"],
  ["a mono source inside its stereo destination", () => {
    const b = f32(12);
    dsp.addM2S(b.subarray(0, 8), b.subarray(0, 4));
  }, "dst and src overlap"],
  ["three gains", () => dsp.addM2S(f32(4), f32(2), 1, 2, 3),
   "addM2S takes at most two gains (left, right)"],
  ["odd stereo", () => dsp.addS2S(f32(5), f32(5), 1),
   "an interleaved stereo buffer holds an even number of samples, not 5"],
  ["a mono source shorter than the frames", () =>
    dsp.addM2S(f32(8), f32(3), 0.5),
   "src holds 3 samples, fewer than the 4 the frames need"],
];

for (const [what, call, message] of BUFFER_CASES) {
  test(`buffer functions refuse ${what}`, () => {
    assert.throws(call, (e) => e instanceof RangeError &&
                  e.message === message, message);
  });
}
