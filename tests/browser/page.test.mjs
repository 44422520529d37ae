// The designer page (web/) in headless Chromium, driven over the DevTools
// protocol on a pipe: the fixed noise rendered through the AudioWorklet
// with an OfflineAudioContext gives the native library's bits (the digests
// of browser_reference_render), a screenshot of the designer shows the
// response curve in its colour over many pixel rows, and no console error
// or uncaught exception occurs.
//
// Environment: BLOCKDSP_SITE (the build's web/ folder), BLOCKDSP_REFERENCE
// (the native browser_reference_render), CHROMIUM (default: chromium).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const site = process.env.BLOCKDSP_SITE;
const reference = process.env.BLOCKDSP_REFERENCE;
const chromium = process.env.CHROMIUM ?? "chromium";
const TYPES = { ".html": "text/html", ".js": "text/javascript",
                ".css": "text/css", ".wasm": "application/wasm",
                ".json": "application/json", ".md": "text/plain" };

let server, browser, profile, base;
const problems = []; // console errors and exceptions, as text

// ---- A static server on the loopback address ----
function serve(root) {
  return new Promise((resolve) => {
    const s = http.createServer((req, res) => {
      const url = new URL(req.url, "http://127.0.0.1");
      const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)));
      if (!file.startsWith(root) || !fs.existsSync(file) ||
          fs.statSync(file).isDirectory()) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { "content-type": TYPES[path.extname(file)] ??
                                           "application/octet-stream" });
      fs.createReadStream(file).pipe(res);
    });
    s.listen(0, "127.0.0.1", () => resolve(s));
  });
}

// ---- The DevTools protocol over --remote-debugging-pipe ----
class Protocol {
  constructor(child) {
    this.out = child.stdio[3];
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    let pending = "";
    child.stdio[4].on("data", (chunk) => {
      pending += chunk.toString("utf8");
      let end;
      while ((end = pending.indexOf("\0")) >= 0) {
        const message = JSON.parse(pending.slice(0, end));
        pending = pending.slice(end + 1);
        if (message.id && this.waiting.has(message.id)) {
          const { resolve, reject } = this.waiting.get(message.id);
          this.waiting.delete(message.id);
          if (message.error) reject(new Error(JSON.stringify(message.error)));
          else resolve(message.result);
        } else if (message.method) {
          for (const l of this.listeners) l(message);
        }
      }
    });
  }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    this.out.write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }
  once(method, sessionId) {
    return new Promise((resolve) => {
      const l = (m) => {
        if (m.method === method && m.sessionId === sessionId) {
          this.listeners.splice(this.listeners.indexOf(l), 1);
          resolve(m.params);
        }
      };
      this.listeners.push(l);
    });
  }
}

let cdp, session;

async function evaluate(expression) {
  const r = await cdp.send("Runtime.evaluate", {
    expression, awaitPromise: true, returnByValue: true }, session);
  if (r.exceptionDetails) {
    throw new Error(r.exceptionDetails.exception?.description ??
                    r.exceptionDetails.text);
  }
  return r.result.value;
}

async function open(url) {
  const loaded = cdp.once("Page.loadEventFired", session);
  await cdp.send("Page.navigate", { url }, session);
  await loaded;
  for (let i = 0; i < 200; ++i) {
    if (await evaluate("document.body.dataset.ready === 'true'")) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${url} never became ready`);
}

before(async () => {
  assert.ok(site && reference, "BLOCKDSP_SITE and BLOCKDSP_REFERENCE are needed");
  server = await serve(path.resolve(site));
  base = `http://127.0.0.1:${server.address().port}`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "blockdsp-chromium-"));
  const flags = ["--headless=new", "--disable-gpu", "--disable-quic",
    "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`, "--remote-debugging-pipe"];
  if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
  browser = spawn(chromium, [...flags, "about:blank"],
                  { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
  browser.stderr.resume();
  cdp = new Protocol(browser);
  const { targetId } = await cdp.send("Target.createTarget", { url: "about:blank" });
  ({ sessionId: session } = await cdp.send("Target.attachToTarget",
                                           { targetId, flatten: true }));
  cdp.listeners.push((m) => {
    if (m.sessionId !== session) return;
    if (m.method === "Runtime.consoleAPICalled" &&
        (m.params.type === "error" || m.params.type === "assert")) {
      problems.push("console: " + m.params.args.map((a) => a.value ?? a.description).join(" "));
    } else if (m.method === "Runtime.exceptionThrown") {
      const d = m.params.exceptionDetails;
      problems.push("exception: " + (d.exception?.description ?? d.text));
    } else if (m.method === "Log.entryAdded" && m.params.entry.level === "error") {
      problems.push("log: " + m.params.entry.text + " " + (m.params.entry.url ?? ""));
    }
  });
  await cdp.send("Runtime.enable", {}, session);
  await cdp.send("Log.enable", {}, session);
  await cdp.send("Page.enable", {}, session);
  await cdp.send("Emulation.setDeviceMetricsOverride",
                 { width: 900, height: 1000, deviceScaleFactor: 1, mobile: false }, session);
});

after(async () => {
  if (browser && browser.exitCode === null) {
    const exited = new Promise((resolve) => browser.once("exit", resolve));
    await cdp.send("Browser.close").catch(() => browser.kill());
    await exited;
  }
  if (server) server.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

// [name, rate, channels, frames, chain]
const RENDERS = [
  ["mono, a highpass then a notch", 48000, 1, 48000,
   [{ kind: "highpass", frequency: 80 },
    { kind: "bandreject", frequency: 1000, bandwidth: 100 }]],
  ["stereo bandpass at 44.1 kHz, not a whole number of quanta", 44100, 2, 30000,
   [{ kind: "bandpass", frequency: 2500, bandwidth: 400 }]],
  ["mono lowpass at 96 kHz", 96000, 1, 20000,
   [{ kind: "lowpass", frequency: 15000 }]],
];

for (const [name, rate, channels, frames, chain] of RENDERS) {
  test(`the worklet renders the native library's bits: ${name}`, async () => {
    await open(`${base}/index.html`);
    const got = await evaluate(`(async () => {
      const { digest } = await import("./signals.js");
      const p = window.blockdspPage;
      const x = p.fixedNoise(${frames * channels}, 1);
      const y = await p.renderOffline(x, ${channels}, { rate: ${rate} },
                                      ${JSON.stringify(chain)});
      let changed = 0;
      for (let i = 0; i < x.length; ++i) if (y[i] !== x[i]) ++changed;
      return { digest: digest(y), changed, length: y.length };
    })()`);
    const stages = chain.map((s) => [s.kind, s.frequency, s.bandwidth]
      .filter((v) => v !== undefined).join(":"));
    const want = execFileSync(reference, [String(rate), String(channels),
                                          String(frames), ...stages]).toString().trim();
    assert.equal(got.length, frames * channels);
    assert.ok(got.changed > got.length / 2, "the filter changed the signal");
    assert.equal(got.digest, want);
  });
}

// RGB(A) pixels of a PNG of 8-bit channels.
function decodePng(png) {
  let at = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (at < png.length) {
    const size = png.readUInt32BE(at);
    const kind = png.toString("latin1", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + size);
    if (kind === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, "8-bit channels");
      type = body[9];
    } else if (kind === "IDAT") {
      data.push(body);
    }
    at += 12 + size;
  }
  const bpp = type === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * bpp;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? pixels[y * stride + x - bpp] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? pixels[(y - 1) * stride + x - bpp] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b),
          pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  return { width, height, bpp, pixels };
}

// The rows and columns holding pixels within 24 of the colour per channel.
function rowsAndColumns(image, [r, g, b]) {
  const rows = new Set(), columns = new Set();
  for (let y = 0; y < image.height; ++y) {
    for (let x = 0; x < image.width; ++x) {
      const i = (y * image.width + x) * image.bpp;
      if (Math.abs(image.pixels[i] - r) <= 24 &&
          Math.abs(image.pixels[i + 1] - g) <= 24 &&
          Math.abs(image.pixels[i + 2] - b) <= 24) {
        rows.add(y);
        columns.add(x);
      }
    }
  }
  return { rows: rows.size, columns: columns.size };
}

const PLOT_COLOUR = [0x00, 0x57, 0xb8];

// Where the response curve's colour is on a screenshot; BLOCKDSP_SHOTS
// names a folder to keep the screenshots in.
let shots = 0;
async function curveOnScreen() {
  const shot = await cdp.send("Page.captureScreenshot", { format: "png" }, session);
  const png = Buffer.from(shot.data, "base64");
  if (process.env.BLOCKDSP_SHOTS) {
    fs.writeFileSync(path.join(process.env.BLOCKDSP_SHOTS, `designer-${++shots}.png`), png);
  }
  return rowsAndColumns(decodePng(png), PLOT_COLOUR);
}

// [query, what the facts must say, the fewest rows of the curve]
const SCREENS = [
  ["kind=bandreject&frequency=1000&bandwidth=100&rate=48000",
   /Notch depth at the centre: \d+\.\d dB/, 60],
  ["kind=lowpass&frequency=2000&rate=44100", /^Usable/, 60],
  ["kind=highpass&frequency=100&rate=96000", /^Usable/, 60],
];

for (const [query, fact, fewestRows] of SCREENS) {
  test(`the designer draws the response: ${query}`, async () => {
    await open(`${base}/index.html?${query}`);
    const facts = await evaluate(
      "[...document.querySelectorAll('#facts p')].map((p) => p.textContent)");
    assert.ok(facts.some((t) => fact.test(t)), facts.join(" | "));
    const curve = await curveOnScreen();
    assert.ok(curve.rows >= fewestRows, `the curve covers ${curve.rows} rows`);
    assert.ok(curve.columns >= 600, `the curve covers ${curve.columns} columns`);
  });
}

test("a refused design is said so, and the curve still drawn", async () => {
  await open(`${base}/index.html?kind=lowpass&frequency=0.5&rate=48000`);
  const verdict = await evaluate("document.getElementById('verdict').textContent");
  assert.match(verdict, /^Refused \(unstable\): lowpass at 0.5 Hz is unusable/);
  const curve = await curveOnScreen();
  assert.ok(curve.columns >= 600, `the curve covers ${curve.columns} columns`);
});

test("no console error and no uncaught exception", () => {
  assert.deepEqual(problems, []);
});
