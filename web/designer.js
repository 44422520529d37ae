// The filter designer: the magnitude response drawn from the coefficients
// the library stores for the design (computed in double from those
// floats), the usable-range rule's verdict and range, the notch depth of a
// band-reject, and the filter heard through the AudioWorklet.
//
// The query string sets the form (kind, frequency, bandwidth, rate), so
// that a design can be linked to.
import { load, gainDb } from "./blockdsp/index.js";
import { createFilterChainNode } from "./blockdsp/worklet.js";
import { fixedNoise } from "./signals.js";
import { parseWav, writeWav } from "./wav.js";

export const PLOT_COLOUR = "#0057b8"; // the response curve (the test looks for it)
const GRID_COLOUR = "#dddddd";
const DB_TOP = 6, DB_BOTTOM = -80;

const $ = (id) => document.getElementById(id);
const dsp = await load();

function design() {
  const kind = $("kind").value;
  const band = kind === "bandpass" || kind === "bandreject";
  return {
    kind,
    frequency: Number($("frequency").value),
    bandwidth: band ? Number($("bandwidth").value) : null,
    rate: Number($("rate").value),
  };
}

function hz(f) {
  return f === null ? "none" : f >= 1000 ? `${(f / 1000).toPrecision(5)} kHz`
                                         : `${f.toPrecision(4)} Hz`;
}

function draw(d, coefficients) {
  const canvas = $("plot");
  const g = canvas.getContext("2d");
  const w = canvas.width, h = canvas.height;
  const left = 48, bottom = h - 28, top = 10, right = w - 10;
  g.fillStyle = "#ffffff";
  g.fillRect(0, 0, w, h);
  const fMin = 10, fMax = d.rate / 2;
  const xOf = (f) => left + (right - left) *
    Math.log(f / fMin) / Math.log(fMax / fMin);
  const yOf = (db) => top + (bottom - top) * (DB_TOP - db) / (DB_TOP - DB_BOTTOM);
  g.strokeStyle = GRID_COLOUR;
  g.fillStyle = "#555555";
  g.font = "11px sans-serif";
  g.lineWidth = 1;
  for (let db = 0; db >= DB_BOTTOM; db -= 20) {
    g.beginPath(); g.moveTo(left, yOf(db)); g.lineTo(right, yOf(db)); g.stroke();
    g.fillText(`${db} dB`, 4, yOf(db) + 4);
  }
  for (const f of [10, 100, 1000, 10000]) {
    if (f > fMax) continue;
    g.beginPath(); g.moveTo(xOf(f), top); g.lineTo(xOf(f), bottom); g.stroke();
    g.fillText(f >= 1000 ? `${f / 1000} kHz` : `${f} Hz`, xOf(f) - 14, h - 10);
  }
  if (!coefficients) return;
  g.strokeStyle = PLOT_COLOUR;
  g.lineWidth = 2;
  g.beginPath();
  const fAt = (x) => fMin * Math.exp(Math.log(fMax / fMin) * (x - left) / (right - left));
  for (let x = left; x <= right; ++x) {
    const f = fAt(x);
    let db = gainDb(coefficients, Math.min(f, fMax * 0.99999), d.rate);
    // A notch is narrower than a pixel column: the column holding the
    // centre shows the gain there, the notch's depth.
    if (d.kind === "bandreject" && fAt(x - 0.5) <= d.frequency &&
        d.frequency < fAt(x + 0.5)) {
      db = Math.min(db, gainDb(coefficients, d.frequency, d.rate));
    }
    const y = Math.min(bottom, Math.max(top, yOf(Number.isFinite(db) ? db : DB_BOTTOM)));
    if (x === left) g.moveTo(x, y); else g.lineTo(x, y);
  }
  g.stroke();
}

function update() {
  const d = design();
  const band = d.bandwidth !== null;
  $("bandwidth-field").style.display = band ? "" : "none";
  $("frequency-label").textContent = band ? "Centre" : "Cutoff";
  const options = { bandwidth: d.bandwidth, rate: d.rate };
  const verdict = dsp.judge(d.kind, d.frequency, options);
  let message = "usable";
  try {
    dsp.checkDesign(d.kind, d.frequency, options);
  } catch (error) {
    message = error.message;
  }
  $("verdict").textContent = verdict === "usable"
    ? `Usable: the stored coefficients are stable and within 0.5 dB of the design.`
    : `Refused (${verdict}): ${message}`;
  $("verdict").className = verdict === "usable" ? "" : "refused";
  const range = dsp.usableRange(d.kind, options);
  $("range").textContent = `Usable ${band ? "centres" : "cutoffs"} at ` +
    `${d.rate} Hz${band ? " with this bandwidth" : ""}: ` +
    `${hz(range.lowest)} to ${hz(range.highest)}.`;
  const coefficients = verdict === "out of range" ? null
    : dsp.coefficients(d.kind, d.frequency, options);
  $("notch").textContent = d.kind === "bandreject" && coefficients
    ? `Notch depth at the centre: ${dsp.notchDepthDb(d.frequency, options).toFixed(1)} dB.`
    : "";
  $("coefficients").textContent = coefficients
    ? "Stored: a0 a1 a2 b1 b2 = " + coefficients.map((c) => c.toPrecision(9)).join("  ")
    : "";
  draw(d, coefficients);
  return verdict === "usable";
}

// ---- Listening: the AudioWorklet on a live or an offline context ----

let live = null;

function chainOf(d) {
  return [{ kind: d.kind, frequency: d.frequency, bandwidth: d.bandwidth }];
}

async function play(samples, channels, rate) {
  stop();
  const d = design();
  const context = new AudioContext({ sampleRate: d.rate });
  const buffer = context.createBuffer(channels, samples.length / channels, rate);
  for (let c = 0; c < channels; ++c) {
    const ch = buffer.getChannelData(c);
    for (let i = 0; i < ch.length; ++i) ch[i] = samples[i * channels + c];
  }
  const node = await createFilterChainNode(context, chainOf(d), { dsp, channels });
  const source = new AudioBufferSourceNode(context, { buffer });
  source.connect(node).connect(context.destination);
  source.start();
  live = { context, node };
  $("status").textContent = `Playing through ${d.kind} at ${hz(d.frequency)}.`;
}

function stop() {
  if (live) live.context.close();
  live = null;
}

async function renderOffline(samples, channels, d, chain = chainOf(d)) {
  const frames = samples.length / channels;
  const context = new OfflineAudioContext(channels, frames, d.rate);
  const buffer = context.createBuffer(channels, frames, d.rate);
  for (let c = 0; c < channels; ++c) {
    const ch = buffer.getChannelData(c);
    for (let i = 0; i < frames; ++i) ch[i] = samples[i * channels + c];
  }
  const node = await createFilterChainNode(context, chain, { dsp, channels });
  const source = new AudioBufferSourceNode(context, { buffer });
  source.connect(node).connect(context.destination);
  source.start(0);
  const rendered = await context.startRendering();
  const out = new Float32Array(samples.length);
  for (let c = 0; c < channels; ++c) {
    const ch = rendered.getChannelData(c);
    for (let i = 0; i < frames; ++i) out[i * channels + c] = ch[i];
  }
  return out;
}

function noise(d) {
  return fixedNoise(2 * d.rate, 1);
}

for (const id of ["kind", "frequency", "bandwidth", "rate"]) {
  $(id).addEventListener("input", update);
}
$("play-noise").addEventListener("click", () => {
  if (update()) play(noise(design()), 1, design().rate);
});
$("stop").addEventListener("click", () => {
  stop();
  $("status").textContent = "";
});
$("download").addEventListener("click", async () => {
  if (!update()) return;
  const d = design();
  const y = await renderOffline(noise(d), 1, d);
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([writeWav(y, 1, d.rate)],
                                           { type: "audio/wav" }));
  link.download = `noise-${d.kind}-${d.frequency}Hz.wav`;
  link.click();
});
const drop = $("drop");
drop.addEventListener("dragover", (e) => { e.preventDefault(); drop.classList.add("over"); });
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", async (e) => {
  e.preventDefault();
  drop.classList.remove("over");
  const file = e.dataTransfer.files[0];
  if (!file) return;
  try {
    const wav = parseWav(await file.arrayBuffer());
    if (wav.channels > 2) throw new Error("mono or stereo WAV files only");
    $("rate").value = String(wav.rate);
    if ($("rate").value !== String(wav.rate)) {
      throw new Error(`the page designs at 44.1, 48 and 96 kHz, not ${wav.rate} Hz`);
    }
    if (update()) await play(wav.samples, wav.channels, wav.rate);
  } catch (error) {
    $("status").textContent = `${file.name}: ${error.message}`;
  }
});

const query = new URLSearchParams(location.search);
for (const id of ["kind", "frequency", "bandwidth", "rate"]) {
  if (query.has(id)) $(id).value = query.get(id);
}
update();
document.body.dataset.ready = "true";

// For the browser test: the same offline rendering the download uses.
window.blockdspPage = { dsp, renderOffline, design, update, fixedNoise };
