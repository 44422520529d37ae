// Types of the blockdsp package (index.js).

export type Kind = "lowpass" | "highpass" | "bandpass" | "bandreject";
export type Judgement =
  "usable" | "out of range" | "unstable" | "inaccurate" | "shallow notch";
/** [a0, a1, a2, b1, b2]: y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2. */
export type Coefficients = [number, number, number, number, number];

export interface FilterOptions {
  /** The width of the band in hertz (bandpass and bandreject only). */
  bandwidth?: number | null;
  /** The sample rate in hertz, an integer from 1 to 2**31 - 1 (48000). */
  rate?: number;
  /** 1 (mono, the default) or 2 (interleaved stereo). */
  channels?: 1 | 2 | null;
}

export interface DesignOptions {
  bandwidth?: number | null;
  rate?: number;
}

/** One second-order filter of the library, keeping its state between calls. */
export interface Filter {
  readonly kind: Kind;
  readonly rate: number;
  readonly channels: 1 | 2;
  readonly frequency: number;
  readonly bandwidth: number | null;
  /**
   * A band-reject whose notch, with the stored floats, is less than
   * NOTCH_WARN_DB (60 dB) deep at its centre: the text; otherwise null.
   */
  readonly warning: string | null;
  /** As the library stores them. */
  readonly coefficients: Coefficients;
  /**
   * The filtered signal, a new Float32Array: mono, or interleaved stereo
   * for a two-channel filter; any length. The same bits as 256-frame calls
   * of the library over the whole signal.
   */
  process(x: ArrayLike<number> | Float32Array): Float32Array;
  /** The ring-out after the signal so far (to -150 dBFS, at most 60 s). */
  tail(): Float32Array;
  /** Clears the history. */
  reset(): void;
  /** A new design (values left out stay) with the history carried over. */
  retune(frequency?: number, options?: { bandwidth?: number | null; rate?: number }): void;
  /** Gives the filter's record back to the module. */
  dispose(): void;
}

export interface FilterConstructor {
  /** Throws RangeError for a design the usable-range rule refuses. */
  new (kind: Kind, frequency: number, options?: FilterOptions): Filter;
}

export interface Dsp {
  readonly Filter: FilterConstructor;
  /** The compiled module, to hand to an AudioWorklet's processor. */
  readonly module: WebAssembly.Module;
  coefficients(kind: Kind, frequency: number, options?: DesignOptions): Coefficients;
  judge(kind: Kind, frequency: number, options?: DesignOptions): Judgement;
  usableRange(kind: Kind, options?: DesignOptions): {
    lowest: number | null;
    highest: number | null;
  };
  checkDesign(kind: Kind, frequency: number, options?: DesignOptions): void;
  notchDepthDb(centre: number, options: DesignOptions): number;

  /** buffer[i] = +0.0 for i < n (default: all). */
  zero(buffer: Float32Array, n?: number): void;
  /** dst = src bit for bit, or dst = src * gain. */
  copy(dst: Float32Array, src: Float32Array, gain?: number | null, n?: number): void;
  /** dst += src, or dst += src * gain. */
  add(dst: Float32Array, src: Float32Array, gain?: number | null, n?: number): void;
  /** buffer *= gain. */
  amp(buffer: Float32Array, gain: number, n?: number): void;
  /** Mono src into both channels of interleaved stereo dst. */
  addM2S(dst: Float32Array, src: Float32Array, ...gainsAndOptions: Array<number | { frames?: number }>): void;
  /** Interleaved stereo src * gain into interleaved stereo dst. */
  addS2S(dst: Float32Array, src: Float32Array, gain: number, frames?: number): void;
}

/** Loads the library: by default this package's blockdsp.wasm. */
export function load(source?: BufferSource | WebAssembly.Module | string | URL): Promise<Dsp>;
/** The same from a compiled module, at once. */
export function loadSync(module: WebAssembly.Module): Dsp;

export const KINDS: readonly Kind[];
export const BLOCK_FRAMES: 256;
export const TAIL_FLOOR_DB: number;
export const TAIL_SECONDS: number;
export const TOLERANCE_DB: number;
export const NOTCH_FLOOR_DB: number;
export const NOTCH_WARN_DB: number;
export const INPUT: 1;
export const OUTPUT: 2;
export const USABLE: "usable";
export const OUT_OF_RANGE: "out of range";
export const UNSTABLE: "unstable";
export const INACCURATE: "inaccurate";
export const SHALLOW_NOTCH: "shallow notch";
export function gainDb(coefficients: ArrayLike<number>, frequency: number, rate: number): number;
export function exactCoefficients(kind: Kind, frequency: number, bandwidth: number, rate: number): Coefficients;
export function isStable(coefficients: ArrayLike<number>): boolean;
export function ringBound(b1: number, b2: number, y1: number, y2: number): number;
export const SILENCE_FLOOR: number;
/** Bounds on what a filter can still put out from outputs y1, y2 alone. */
export class RingBound {
  constructor(b1: number, b2: number);
  readonly decay: number;
  bound(y1: number, y2: number): number;
  framesUntil(y1: number, y2: number, floor: number): number | null;
}
