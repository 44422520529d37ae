// The AudioWorkletProcessor "blockdsp-filter-chain": a chain of the
// library's filters run on every render quantum (128 frames), mono or
// interleaved stereo, in the module's own memory, each filter under the
// Filter's silence rule (an idle chain ends in exact zeros, not in a
// ring-out of subnormals). Everything it needs is made in the
// constructor: process() allocates nothing.
//
// processorOptions: { module: WebAssembly.Module, chain: [{ kind,
// frequency, bandwidth }], channels: 1 | 2, tunedStage: 0 }. The AudioParams
// "frequency" and "bandwidth" (k-rate) retune the chain's stage
// `tunedStage`; a value of 0 or less leaves its design as it is. Messages
// on the port: { type: "retune", stage, frequency, bandwidth } and
// { type: "reset" }; a design the usable-range rule refuses is not used,
// and the port answers { type: "error", message }.
import { loadSync, USABLE } from "./index.js";

const QUANTUM = 128;

class BlockdspFilterChainProcessor extends AudioWorkletProcessor {
  static get parameterDescriptors() {
    return [
      { name: "frequency", defaultValue: 0, minValue: 0,
        automationRate: "k-rate" },
      { name: "bandwidth", defaultValue: 0, minValue: 0,
        automationRate: "k-rate" },
    ];
  }

  constructor(options) {
    super();
    const o = options.processorOptions;
    this.dsp = loadSync(o.module);
    this.channels = o.channels === 2 ? 2 : 1;
    this.rate = sampleRate;
    this.filters = o.chain.map((s) => new this.dsp.Filter(
      s.kind, s.frequency,
      { bandwidth: s.bandwidth ?? null, rate: this.rate,
        channels: this.channels }));
    this.tunedStage = o.tunedStage ?? 0;
    this.heard = [0, 0]; // the AudioParams' last values acted on
    const e = this.dsp.exports;
    this.block = e.bdsp_floats_new(QUANTUM * this.channels);
    this.view = new Float32Array(e.memory.buffer, this.block,
                                 QUANTUM * this.channels);
    this.port.onmessage = (event) => this.onMessage(event.data);
  }

  onMessage(m) {
    try {
      if (m.type === "reset") {
        for (const f of this.filters) f.reset();
      } else if (m.type === "retune") {
        this.filters[m.stage ?? 0].retune(
          m.frequency, { bandwidth: m.bandwidth ?? null });
      }
    } catch (error) {
      this.port.postMessage({ type: "error", message: String(error.message) });
    }
  }

  // Retunes the tuned stage when its AudioParams moved to a usable design.
  tune(parameters) {
    const f = parameters.frequency[0];
    const b = parameters.bandwidth[0];
    if (f === this.heard[0] && b === this.heard[1]) return;
    this.heard[0] = f;
    this.heard[1] = b;
    const filter = this.filters[this.tunedStage];
    if (!filter || !(f > 0)) return;
    const band = filter.bandwidth !== null;
    const bandwidth = band ? (b > 0 ? b : filter.bandwidth) : null;
    // The rule's verdict first: a refused design's message would search
    // for the usable range, too long for the audio thread.
    const verdict = this.dsp.judge(filter.kind, f,
                                   { bandwidth, rate: this.rate });
    try {
      if (verdict !== USABLE) throw new Error(`is ${verdict}`);
      filter.retune(f, { bandwidth });
    } catch (error) {
      this.port.postMessage({ type: "error", message:
        `${filter.kind} at ${f} Hz at ${this.rate} Hz: ${error.message}` });
    }
  }

  process(inputs, outputs, parameters) {
    const output = outputs[0];
    const input = inputs[0];
    if (output.length === 0) return true;
    this.tune(parameters);
    const v = this.view;
    const n = Math.min(output[0].length, QUANTUM);
    if (this.channels === 1) {
      if (input.length > 0) {
        const x = input[0];
        for (let i = 0; i < n; ++i) v[i] = x[i];
      } else {
        v.fill(0);
      }
    } else {
      const left = input.length > 0 ? input[0] : null;
      const right = input.length > 1 ? input[1] : left;
      for (let i = 0; i < n; ++i) {
        v[2 * i] = left ? left[i] : 0;
        v[2 * i + 1] = right ? right[i] : 0;
      }
    }
    // Each stage follows the Filter's silence rule: a silence is fed as
    // input until its exact ring-out rounds to 0, then the stage runs
    // silent and puts out exact zeros, as Filter.process() of each quantum.
    const filters = this.filters;
    for (let s = 0; s < filters.length; ++s) {
      filters[s]._runInPlace(this.block, v, n);
    }
    if (this.channels === 1) {
      const y = output[0];
      for (let i = 0; i < n; ++i) y[i] = v[i];
    } else {
      const l = output[0];
      const r = output.length > 1 ? output[1] : null;
      for (let i = 0; i < n; ++i) {
        l[i] = v[2 * i];
        if (r) r[i] = v[2 * i + 1];
      }
    }
    return true;
  }
}

registerProcessor("blockdsp-filter-chain", BlockdspFilterChainProcessor);
