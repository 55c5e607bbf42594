'use strict';
// A small command walker for receipt printer byte streams: splits a job into text runs and
// commands, each command with the span of its parameters and, for images, its data. It knows
// the length rule of every command the client libraries here send; anything else is reported
// as "? xx" and walked over as two bytes. Good enough to count, not a printer.

const NAMES = { 0x10: 'DLE', 0x1b: 'ESC', 0x1c: 'FS', 0x1d: 'GS' };

function u16(b, i) { return (b[i] || 0) | ((b[i + 1] || 0) << 8); }
function u32(b, i) { return u16(b, i) + u16(b, i + 2) * 65536; }
function nulEnd(b, i) { while (i < b.length && b[i] !== 0) i++; return i + 1; }

function ch(c) { return c > 0x20 && c < 0x7f ? String.fromCharCode(c) : c === 0x20 ? 'SP' : '0x' + c.toString(16).padStart(2, '0'); }

// Each entry: (buf, i) where i is the index just after the command's letter(s);
// returns { end, data: [from, to] | undefined, sub: extra name part | undefined }.
const fixed = n => (b, i) => ({ end: i + n });

const ESC = {
  0x40: fixed(0), 0x21: fixed(1), 0x24: fixed(2), 0x5c: fixed(2), 0x2d: fixed(1), 0x45: fixed(1),
  0x47: fixed(1), 0x4d: fixed(1), 0x61: fixed(1), 0x74: fixed(1), 0x52: fixed(1), 0x20: fixed(1),
  0x32: fixed(0), 0x33: fixed(1), 0x64: fixed(1), 0x4a: fixed(1), 0x70: fixed(3), 0x7b: fixed(1),
  0x56: fixed(1), 0x34: fixed(1), 0x72: fixed(1), 0x55: fixed(1), 0x25: fixed(1), 0x3d: fixed(1),
  0x69: fixed(0), 0x6d: fixed(0), 0x42: fixed(2), 0x3f: fixed(1), 0x65: fixed(1), 0x4c: fixed(0),
  0x53: fixed(0), 0x54: fixed(1), 0x57: fixed(8), 0x0c: fixed(0), 0x43: fixed(1),
  0x44: (b, i) => ({ end: nulEnd(b, i) }),
  0x63: (b, i) => ({ end: i + 2, sub: ch(b[i]) }),
  0x2a: (b, i) => {
    const m = b[i], n = u16(b, i + 1), k = n * (m >= 32 ? 3 : 1);
    return { end: i + 3 + k, data: [i + 3, i + 3 + k], sub: String(m) };
  },
};

const GS = {
  0x21: fixed(1), 0x42: fixed(1), 0x48: fixed(1), 0x66: fixed(1), 0x68: fixed(1), 0x77: fixed(1),
  0x4c: fixed(2), 0x57: fixed(2), 0x72: fixed(1), 0x61: fixed(1), 0x49: fixed(1), 0x50: fixed(2),
  0x62: fixed(1), 0x2f: fixed(1), 0x3a: fixed(0), 0x5e: fixed(3), 0x54: fixed(1),
  0x56: (b, i) => ({ end: i + (b[i] >= 65 ? 2 : 1) }),
  0x6b: (b, i) => {
    const m = b[i];
    if (m <= 6) return { end: nulEnd(b, i + 1), data: [i + 1, nulEnd(b, i + 1) - 1], sub: String(m) };
    return { end: i + 2 + b[i + 1], data: [i + 2, i + 2 + b[i + 1]], sub: String(m) };
  },
  0x76: (b, i) => {
    const k = u16(b, i + 2) * u16(b, i + 4);
    return { end: i + 6 + k, data: [i + 6, i + 6 + k], sub: ch(b[i]) };
  },
  // GS ( k is named with its symbol kind (cn: 48 PDF417, 49 QR, ...), since printers
  // support the kinds unevenly.
  0x28: (b, i) => {
    const n = u16(b, i + 1), s = i + 3;
    return { end: s + n, data: [s, s + n], sub: ch(b[i]) + (b[i] === 0x6b ? ' ' + b[s] : '') };
  },
  0x38: (b, i) => {
    const n = u32(b, i + 1), s = i + 5;
    return { end: s + n, data: [s, s + n], sub: ch(b[i]) };
  },
};

const FS = {
  0x2e: fixed(0), 0x26: fixed(0), 0x43: fixed(1), 0x53: fixed(2), 0x2d: fixed(1), 0x21: fixed(1),
  0x70: fixed(2), 0x57: fixed(1),
  0x28: (b, i) => ({ end: i + 3 + u16(b, i + 1), sub: ch(b[i]) }),
};

const DLE = {
  0x04: fixed(1), 0x05: fixed(1), 0x14: fixed(3),
};

const LETTER = { 0x04: 'EOT', 0x05: 'ENQ', 0x14: 'DC4' };
const TABLES = { 0x10: DLE, 0x1b: ESC, 0x1c: FS, 0x1d: GS };
const SINGLE = { 0x0a: 'LF', 0x0d: 'CR', 0x09: 'HT', 0x0c: 'FF', 0x18: 'CAN', 0x0b: 'VT' };

// Commands whose data is a picture: column images, raster images, graphics data.
function isImage(name) {
  return name.startsWith('ESC * ') || name.startsWith('GS v ') || name === 'GS ( L' || name === 'GS 8 L';
}

// Walks buf and returns [{ name, start, end, data }] with text runs named "text".
function walk(buf) {
  const out = [];
  let i = 0;
  while (i < buf.length) {
    const c = buf[i];
    const table = TABLES[c];
    if (table) {
      const letter = buf[i + 1];
      const rule = table[letter];
      const base = NAMES[c] + ' ' + (c === 0x10 ? (LETTER[letter] || ch(letter)) : ch(letter));
      if (!rule) {
        out.push({ name: '? ' + base, start: i, end: Math.min(i + 2, buf.length) });
        i += 2;
        continue;
      }
      const r = rule(buf, i + 2);
      // Commands whose subfunction picks the meaning are named with it (GS ( k, ESC * 33).
      let name = base + (r.sub !== undefined ? ' ' + r.sub : '');
      if (c === 0x10 && letter === 0x04) name += ' ' + buf[i + 2];
      if (c === 0x1d && letter === 0x72) name += ' ' + buf[i + 2];
      const end = Math.min(r.end, buf.length);
      out.push({ name, start: i, end, data: r.data, truncated: r.end > buf.length });
      i = end;
    } else if (SINGLE[c]) {
      out.push({ name: SINGLE[c], start: i, end: i + 1 });
      i++;
    } else if (c < 0x20) {
      out.push({ name: '? 0x' + c.toString(16).padStart(2, '0'), start: i, end: i + 1 });
      i++;
    } else {
      const s = i;
      while (i < buf.length && buf[i] >= 0x20 && !TABLES[buf[i]]) i++;
      out.push({ name: 'text', start: s, end: i });
    }
  }
  return out;
}

// True when any image command's data holds the bytes 0x05 and 0x10.
function imageDataHolds0510(buf) {
  let has05 = false, has10 = false;
  for (const cmd of walk(buf)) {
    if (!cmd.data || !isImage(cmd.name)) continue;
    const d = buf.subarray(cmd.data[0], cmd.data[1]);
    if (d.includes(0x05)) has05 = true;
    if (d.includes(0x10)) has10 = true;
  }
  return has05 && has10;
}

// The distinct byte pairs inside image data that a printer would take for a query or a
// real-time command if it read them there: 05 with a status item, 10 04, 10 05, 10 14.
function queryLikeInImageData(buf) {
  const found = new Set();
  const hex = b => b.toString(16).padStart(2, '0');
  for (const cmd of walk(buf)) {
    if (!cmd.data || !isImage(cmd.name)) continue;
    for (let i = cmd.data[0]; i + 1 < Math.min(cmd.data[1], buf.length); i++) {
      const [a, b] = [buf[i], buf[i + 1]];
      const enq = a === 0x05 && ((b >= 0x01 && b <= 0x04) || (b >= 0x08 && b <= 0x0b) || b === 0x15 || b === 0x17);
      const dle = a === 0x10 && (b === 0x04 || b === 0x05 || b === 0x14);
      if (enq || dle) found.add(hex(a) + ' ' + hex(b));
    }
  }
  return [...found].sort();
}

module.exports = { walk, isImage, imageDataHolds0510, queryLikeInImageData };
