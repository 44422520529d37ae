// Numbers and values written the way the Python module's messages write
// them (its %r and %g), so that both packages say the same words.

// A float as Python's repr() gives it: the shortest digits that read back
// the same, "1000.0" for a whole number, "1e-05" and "1.5e+16" outside
// 1e-4 <= |x| < 1e16, "inf" and "nan".
export function floatRepr(x) {
  if (Number.isNaN(x)) return "nan";
  if (x === Infinity) return "inf";
  if (x === -Infinity) return "-inf";
  if (x === 0) return Object.is(x, -0) ? "-0.0" : "0.0";
  const [mantissa, exponentText] = x.toExponential().split("e");
  const exponent = Number(exponentText);
  const sign = mantissa.startsWith("-") ? "-" : "";
  const digits = mantissa.replace("-", "").replace(".", "");
  if (exponent >= -4 && exponent < 16) {
    let text;
    if (exponent < 0) {
      text = "0." + "0".repeat(-exponent - 1) + digits;
    } else if (digits.length <= exponent + 1) {
      text = digits + "0".repeat(exponent + 1 - digits.length) + ".0";
    } else {
      text = digits.slice(0, exponent + 1) + "." + digits.slice(exponent + 1);
    }
    return sign + text;
  }
  const head = digits.length > 1 ? digits[0] + "." + digits.slice(1) : digits;
  return sign + head + exponentPart(exponent);
}

function exponentPart(exponent) {
  const size = Math.abs(exponent);
  return "e" + (exponent < 0 ? "-" : "+") + (size < 10 ? "0" : "") + size;
}

// Python's "%.<precision>g".
export function formatG(x, precision = 6) {
  if (Number.isNaN(x)) return "nan";
  if (!Number.isFinite(x)) return x > 0 ? "inf" : "-inf";
  if (x === 0) return Object.is(x, -0) ? "-0" : "0";
  const [mantissa, exponentText] = x.toExponential(precision - 1).split("e");
  const exponent = Number(exponentText);
  const strip = (t) => (t.includes(".") ? t.replace(/\.?0+$/, "") : t);
  if (exponent < -4 || exponent >= precision) {
    return strip(mantissa) + exponentPart(exponent);
  }
  return strip(x.toFixed(precision - 1 - exponent));
}

// Python's repr() of a value a caller passed: strings quoted, numbers as
// Python writes an int (a whole number) or a float, None for null and
// undefined.
export function repr(value) {
  if (typeof value === "string") {
    return value.includes("'") && !value.includes('"')
      ? '"' + value + '"'
      : "'" + value.replace(/'/g, "\\'") + "'";
  }
  if (typeof value === "number") {
    return Number.isInteger(value) && Math.abs(value) < 1e16
      ? String(value)
      : floatRepr(value);
  }
  if (typeof value === "boolean") return value ? "True" : "False";
  if (value === null || value === undefined) return "None";
  if (typeof value === "bigint") return String(value);
  if (Array.isArray(value)) return "[" + value.map(repr).join(", ") + "]";
  return typeName(value);
}

// What kind of value this is, for a message.
export function typeName(value) {
  if (value === null || value === undefined) return "NoneType";
  if (typeof value === "object" || typeof value === "function") {
    return value.constructor && value.constructor.name
      ? value.constructor.name
      : "object";
  }
  return typeof value;
}

// "%d" of a count.
export function integer(n) {
  return String(Math.trunc(n));
}
