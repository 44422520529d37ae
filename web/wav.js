// WAV files in and out: RIFF/WAVE with PCM samples of 8, 16, 24 or 32 bits
// or 32-bit floats in, 32-bit float WAV out. Channels are interleaved.

export function parseWav(arrayBuffer) {
  const view = new DataView(arrayBuffer);
  const text = (at, n) => String.fromCharCode(
    ...new Uint8Array(arrayBuffer, at, n));
  if (arrayBuffer.byteLength < 12 || text(0, 4) !== "RIFF" ||
      text(8, 4) !== "WAVE") {
    throw new Error("not a WAV file (no RIFF/WAVE header)");
  }
  let format = null;
  let at = 12;
  while (at + 8 <= arrayBuffer.byteLength) {
    const id = text(at, 4);
    const size = view.getUint32(at + 4, true);
    const body = at + 8;
    if (id === "fmt ") {
      let code = view.getUint16(body, true);
      if (code === 0xfffe && size >= 26) code = view.getUint16(body + 24, true);
      format = {
        code,
        channels: view.getUint16(body + 2, true),
        rate: view.getUint32(body + 4, true),
        bits: view.getUint16(body + 14, true),
      };
    } else if (id === "data") {
      if (!format) throw new Error("WAV: data before its format");
      const end = Math.min(body + size, arrayBuffer.byteLength);
      return { ...format, samples: decode(view, body, end, format) };
    }
    at = body + size + (size & 1);
  }
  throw new Error("WAV: no data chunk");
}

function decode(view, start, end, { code, bits }) {
  const bytes = bits / 8;
  const n = Math.floor((end - start) / bytes);
  const out = new Float32Array(n);
  for (let i = 0; i < n; ++i) {
    const p = start + i * bytes;
    if (code === 3 && bits === 32) out[i] = view.getFloat32(p, true);
    else if (code === 3 && bits === 64) out[i] = view.getFloat64(p, true);
    else if (code !== 1) throw new Error(`WAV: format ${code} not read`);
    else if (bits === 8) out[i] = (view.getUint8(p) - 128) / 128;
    else if (bits === 16) out[i] = view.getInt16(p, true) / 32768;
    else if (bits === 24) {
      const v = view.getUint8(p) | (view.getUint8(p + 1) << 8) |
        (view.getInt8(p + 2) << 16);
      out[i] = v / 8388608;
    } else if (bits === 32) out[i] = view.getInt32(p, true) / 2147483648;
    else throw new Error(`WAV: ${bits}-bit PCM not read`);
  }
  return out;
}

// A 32-bit float WAV of interleaved samples.
export function writeWav(samples, channels, rate) {
  const data = samples.length * 4;
  const buffer = new ArrayBuffer(44 + data);
  const v = new DataView(buffer);
  const put = (at, s) => { for (let i = 0; i < s.length; ++i) v.setUint8(at + i, s.charCodeAt(i)); };
  put(0, "RIFF"); v.setUint32(4, 36 + data, true); put(8, "WAVE");
  put(12, "fmt "); v.setUint32(16, 16, true); v.setUint16(20, 3, true);
  v.setUint16(22, channels, true); v.setUint32(24, rate, true);
  v.setUint32(28, rate * channels * 4, true); v.setUint16(32, channels * 4, true);
  v.setUint16(34, 32, true); put(36, "data"); v.setUint32(40, data, true);
  new Float32Array(buffer, 44).set(samples);
  return buffer;
}
