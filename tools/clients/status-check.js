'use strict';
// Runs each client library's own "is the printer ready" / "get status" call against a
// printer on tcp://HOST:PORT and prints library, call, elapsed time and the decoded answer.
// Usage: node status-check.js tcp://127.0.0.1:9100 [--timeout MS]   (default 3000 ms)

const net = require('net');

const args = process.argv.slice(2);
const target = args.find(a => a.startsWith('tcp://'));
const ti = args.indexOf('--timeout');
const timeout = ti >= 0 ? Number(args[ti + 1]) : 3000;
const m = target && /^tcp:\/\/([^/:]+):(\d+)\/?$/.exec(target);
if (!m || !(timeout > 0)) {
  console.error('usage: node status-check.js tcp://HOST:PORT [--timeout MS]');
  process.exit(2);
}
const [host, port] = [m[1], Number(m[2])];

// The answer to "transmit paper status" (GS r 1): bits 0-1 paper near its end, 2-3 paper out.
function paperStatus(byte) {
  if (byte === undefined) return 'no answer';
  const hex = '0x' + byte.toString(16).padStart(2, '0');
  if ((byte & 0x90) !== 0) return `${hex}: not a status byte`;
  if (byte & 0x0c) return `${hex}: paper out`;
  if (byte & 0x03) return `${hex}: paper low`;
  return `${hex}: paper present`;
}

async function timed(fn) {
  const t0 = process.hrtime.bigint();
  let result;
  try {
    result = await fn();
  } catch (e) {
    result = 'error: ' + (e && e.message ? e.message : e);
  }
  return { ms: Number(process.hrtime.bigint() - t0) / 1e6, result };
}

// node-thermal-printer: isPrinterConnected() only opens a connection; getStatus() queues the
// paper status query and execute({ waitForResponse: true }) sends it and waits for the answer.
async function thermal() {
  const { ThermalPrinter, PrinterTypes } = require('node-thermal-printer');
  // The library's first printer type is its baseline command set.
  const type = Object.values(PrinterTypes)[0];
  const make = () => new ThermalPrinter({ type, interface: target, options: { timeout } });
  const out = [];
  out.push(['isPrinterConnected()', await timed(async () => (await make().isPrinterConnected()) ? 'connected' : 'not connected')]);
  out.push(['getStatus() + execute({ waitForResponse: true })', await timed(async () => {
    const p = make();
    await p.getStatus();
    const answer = await p.execute({ waitForResponse: true });
    return `${answer.length} byte(s) ${answer.toString('hex')} -> ${paperStatus(answer[0])}`;
  })]);
  return out;
}

// receiptline: the library has no transport of its own; its bundled print server sends the
// job (which ends with the paper status query) and reports success on the first byte back,
// failure after its socket time-out (60 s there; the time-out given here).
async function receiptline() {
  const { transform } = require('receiptline');
  const job = Buffer.from(transform('Status check', { cpl: 42, command: 'generic', cutting: false }), 'binary');
  const run = () => new Promise((resolve) => {
    const sock = net.connect(port, host);
    sock.setTimeout(timeout);
    sock.on('connect', () => sock.write(job));
    sock.on('data', d => { sock.end(); resolve(`success: ${d.toString('hex')} -> ${paperStatus(d[0])}`); });
    sock.on('timeout', () => { sock.destroy(); resolve(`failure: no answer in ${timeout} ms`); });
    sock.on('error', e => resolve('failure: ' + e.message));
  });
  return [['print server: send job ending in GS r 1, wait for the answer', await timed(run)]];
}

// receipt-printer-encoder only encodes; its family's Node transport (network-receipt-printer)
// connects and reports "connected", and has no status query of its own.
async function pointOfSale() {
  const NetworkReceiptPrinter = require('@point-of-sale/network-receipt-printer');
  const run = () => new Promise((resolve) => {
    const printer = new NetworkReceiptPrinter({ host, port, timeout });
    printer.addEventListener('connected', d => { printer.disconnect(); resolve(`connected (${d.type})`); });
    printer.addEventListener('timeout', () => resolve('timeout'));
    printer.addEventListener('error', e => resolve('error: ' + e.message));
    printer.connect();
  });
  return [['network-receipt-printer connect() until "connected"', await timed(run)]];
}

const libraries = [
  { name: 'node-thermal-printer', check: thermal },
  { name: 'receiptline', check: receiptline },
  { name: '@point-of-sale/receipt-printer-encoder', check: pointOfSale },
  { name: '@point-of-sale/receipt-printer-encoder', none: 'no status query: the encoder encodes none, and its transports only pass bytes' },
];

(async () => {
  console.log(`printer ${target}, time-out ${timeout} ms`);
  for (const lib of libraries) {
    if (lib.none) {
      console.log(`${lib.name}: ${lib.none}`);
      continue;
    }
    for (const [call, { ms, result }] of await lib.check()) {
      console.log(`${lib.name}: ${call}: ${ms.toFixed(1)} ms: ${result}`);
    }
  }
})();
