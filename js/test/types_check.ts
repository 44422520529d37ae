// Compiled (never run) by stage 57 with tsc --strict against the installed
// package: the declarations must describe the API as the tests use it.
import { load, loadSync, KINDS, gainDb, ringBound, type Dsp, type Filter }
  from "blockdsp";
import { createFilterChainNode, registerBlockdspProcessor }
  from "blockdsp/worklet";

export async function uses(context: BaseAudioContext): Promise<number> {
  const dsp: Dsp = await load();
  const again: Dsp = loadSync(dsp.module);
  const f: Filter = new dsp.Filter("bandreject", 50, { bandwidth: 10, rate: 48000 });
  const y: Float32Array = f.process(new Float32Array(10));
  const z: Float32Array = f.process([0, 1, 2]);
  f.retune(60, { bandwidth: 5 });
  f.retune(undefined, { rate: 96000 });
  f.reset();
  const ring: Float32Array = f.tail();
  const warning: string | null = f.warning;
  const stereo = new again.Filter("lowpass", 1000, { channels: 2 });
  stereo.dispose();
  dsp.zero(y);
  dsp.copy(y, z, 0.5);
  dsp.add(y, z, null, 2);
  dsp.amp(y, 2);
  dsp.addM2S(new Float32Array(4), new Float32Array(2), 0.5, 0.25, { frames: 2 });
  dsp.addS2S(new Float32Array(4), new Float32Array(4), 1, 2);
  const verdict: "usable" | "out of range" | "unstable" | "inaccurate" |
    "shallow notch" =
    dsp.judge("lowpass", 1000, { rate: 44100 });
  const range = dsp.usableRange("highpass", { rate: 48000 });
  const depth: number = dsp.notchDepthDb(50, { bandwidth: 10 });
  await registerBlockdspProcessor(context);
  const node: AudioWorkletNode = await createFilterChainNode(
    context, [{ kind: KINDS[0], frequency: 1000 }], { dsp, channels: 2 });
  node.parameters.get("frequency")?.setValueAtTime(200, 0);
  return gainDb(f.coefficients, 100, 48000) + ring.length + depth +
    (range.lowest ?? 0) + ringBound(0, 0, 0, 0) + verdict.length +
    (warning?.length ?? 0);
}
