import type { Dsp, Kind } from "./index.js";

export interface ChainStage {
  kind: Kind;
  frequency: number;
  bandwidth?: number | null;
}

export function registerBlockdspProcessor(context: BaseAudioContext): Promise<void>;

/**
 * An AudioWorkletNode running the chain on 128-frame quanta. Its
 * AudioParams "frequency" and "bandwidth" retune stage `tunedStage`.
 */
export function createFilterChainNode(
  context: BaseAudioContext,
  chain: ChainStage[],
  options?: { channels?: 1 | 2; dsp?: Dsp; tunedStage?: number },
): Promise<AudioWorkletNode>;
