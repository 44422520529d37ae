// Registers blockdsp's AudioWorkletProcessor with an audio context and
// makes its nodes:
//
//   import { load } from "blockdsp";
//   import { createFilterChainNode } from "blockdsp/worklet";
//   const dsp = await load();
//   const node = await createFilterChainNode(context, [
//     { kind: "highpass", frequency: 80 },
//     { kind: "bandreject", frequency: 50, bandwidth: 10 },
//   ], { dsp, channels: 2 });
//   source.connect(node).connect(context.destination);
//
// The chain's designs are checked here first, at the context's rate, with
// the usable-range rule (RangeError, as for dsp.Filter).
import { load } from "./index.js";

const registered = new WeakMap();

// Adds the processor's module to the context's worklet, once per context.
export function registerBlockdspProcessor(context) {
  let done = registered.get(context);
  if (!done) {
    done = context.audioWorklet.addModule(
      new URL("./worklet-processor.js", import.meta.url));
    registered.set(context, done);
  }
  return done;
}

export async function createFilterChainNode(context, chain, options = {}) {
  const { channels = 1, tunedStage = 0 } = options;
  if (!Array.isArray(chain) || chain.length === 0) {
    throw new RangeError("the chain must be a non-empty array of " +
                         "{ kind, frequency, bandwidth }");
  }
  const dsp = options.dsp ?? await load();
  for (const s of chain) {
    new dsp.Filter(s.kind, s.frequency,
                   { bandwidth: s.bandwidth ?? null, rate: context.sampleRate,
                     channels }).dispose();
  }
  await registerBlockdspProcessor(context);
  const tuned = chain[tunedStage] ?? chain[0];
  return new AudioWorkletNode(context, "blockdsp-filter-chain", {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [channels],
    channelCount: channels,
    channelCountMode: "explicit",
    channelInterpretation: "speakers",
    processorOptions: {
      module: dsp.module,
      chain: chain.map((s) => ({ kind: s.kind, frequency: s.frequency,
                                 bandwidth: s.bandwidth ?? null })),
      channels,
      tunedStage,
    },
    parameterData: { frequency: tuned.frequency, bandwidth: tuned.bandwidth ?? 0 },
  });
}
