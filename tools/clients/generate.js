'use strict';
// Writes receipt jobs made by real point-of-sale client libraries into tests/data/clients/:
// <lib>/<job>.bin holds the bytes exactly as the library produced them, manifest.json says
// which library and version made each job, every barcode/2D code and the value it carries,
// and whether image data in the job holds the bytes 05 and 10. The library that can draw
// its own receipts also writes <job>.svg, turned into <job>.ref.png by the regenerate script.

const fs = require('fs');
const path = require('path');
const { PNG } = require('pngjs');
const { walk, imageDataHolds0510, queryLikeInImageData } = require('./walker');

const OUT = path.resolve(__dirname, '../../tests/data/clients');

function version(pkg) {
  const file = path.join(__dirname, 'node_modules', pkg, 'package.json');
  return JSON.parse(fs.readFileSync(file, 'utf8')).version;
}

// Test pictures -------------------------------------------------------------------------

// Pictures whose encoded data is a given byte sequence over and over: the bytes a printer
// could take for a status query (05 xx) or a real-time command (10 04 n, 10 14 ...) if it
// looked for them inside image data. Each function lays the bytes out the way one image
// command packs pixels, so the library's encoding of the picture reproduces the sequence.
const QUERY_LIKE = [0x05, 0x08, 0x05, 0x09, 0x05, 0x01, 0x05, 0x15, 0x05, 0x17, 0x10, 0x04, 0x01,
  0x10, 0x04, 0x04, 0x10, 0x14, 0x01, 0x00, 0x01, 0x10, 0x05, 0x02];
const bitOf = (byte, bit) => (byte >> (7 - bit)) & 1;
// Raster (GS v 0, graphics): rows top to bottom, 8 dots across per byte.
function rasterBytes(w, seq = QUERY_LIKE) {
  return (x, y) => bitOf(seq[(y * (w >> 3) + (x >> 3)) % seq.length], x & 7);
}
// Column images (ESC *): bands of 8 or 24 dots, columns left to right, 8 dots down per byte.
function columnBytes(w, dots, seq = QUERY_LIKE) {
  const per = dots >> 3;
  return (x, y) => bitOf(seq[(Math.floor(y / dots) * w * per + x * per + ((y % dots) >> 3)) % seq.length], y & 7);
}

// A framed diagonal cross: easy to see whether an image is placed and scaled right.
function crossPicture(w, h) {
  return (x, y) => x < 2 || y < 2 || x >= w - 2 || y >= h - 2 ||
    Math.abs(x * h - y * w) < w * 1.5 || Math.abs((w - 1 - x) * h - y * w) < w * 1.5;
}

function rgba(w, h, black) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const o = (y * w + x) * 4, v = black(x, y) ? 0 : 255;
      data[o] = data[o + 1] = data[o + 2] = v;
      data[o + 3] = 255;
    }
  }
  return data;
}

function png(w, h, black) {
  const p = new PNG({ width: w, height: h, colorType: 0, bitDepth: 8, inputHasAlpha: true });
  p.data = Buffer.from(rgba(w, h, black));
  return PNG.sync.write(p, { colorType: 0 });
}

// Output -----------------------------------------------------------------------------

const manifest = { generatedBy: 'tools/clients/generate.js', jobs: [] };

function write(lib, job, bytes, info) {
  const dir = path.join(OUT, lib.short);
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, job + '.bin');
  const buf = Buffer.from(bytes);
  fs.writeFileSync(file, buf);
  manifest.jobs.push({
    library: lib.name,
    version: lib.version,
    job: path.relative(OUT, file),
    exercises: info.exercises,
    symbols: info.symbols || [],
    sent: symbolData(buf),
    imageDataHolds0510: imageDataHolds0510(buf),
    queryLikeInImageData: queryLikeInImageData(buf),
    bytes: buf.length,
  });
  return dir;
}

// The data bytes of every barcode (GS k) and every 2D-code store (GS ( k, function 80), in
// order, as the printer receives them (code set prefixes such as {B included).
function symbolData(buf) {
  const out = [];
  for (const c of walk(buf)) {
    if (!c.data) continue;
    if (c.name.startsWith('GS k ')) {
      out.push({ command: c.name, data: buf.subarray(c.data[0], c.data[1]).toString('latin1') });
    } else if (c.name.startsWith('GS ( k ') && buf[c.data[0] + 1] === 0x50) {
      const kind = { 0x30: 'PDF417', 0x31: 'QR', 0x32: 'MaxiCode', 0x33: 'DataBar', 0x34: 'Composite' }[buf[c.data[0]]];
      out.push({ command: 'GS ( k ' + (kind || buf[c.data[0]]), data: buf.subarray(c.data[0] + 3, c.data[1]).toString('latin1') });
    }
  }
  return out;
}

const TEXT_LATIN = 'Café Müller, Señor: 5 € paid';
const TEXT_GREEK = 'Ευχαριστούμε';
const TEXT_CYRILLIC = 'Спасибо за покупку';
const TEXT_TURKISH = 'Teşekkürler, İyi günler';

// receipt-printer-encoder ------------------------------------------------------------

function encoderJobs() {
  const Encoder = require('@point-of-sale/receipt-printer-encoder');
  const ImageData = require('@canvas/image-data');
  const lib = { name: '@point-of-sale/receipt-printer-encoder', short: 'rpe',
    version: version('@point-of-sale/receipt-printer-encoder') };
  const enc = opts => new Encoder({ columns: 42, ...opts }).initialize();
  const img = (w, h, f) => new ImageData(rgba(w, h, f), w, h);

  const code128 = 'CV-2024-0001';
  const gs1 = '(01)09501101530003(17)260101(10)AB12';
  const qr = 'https://example.com/r/2024-0001';
  const pdf = 'CORVANE PDF417 TEST 0001';
  write(lib, 'feature', enc()
    .codepage('auto')
    .align('center').size(2, 2).bold(true).line('CAFÉ MÜLLER').size(1, 1).bold(false)
    .line('Señor Ñandú ─ 5 € ─').align('left')
    .rule()
    .table([{ width: 28, align: 'left' }, { width: 4, align: 'right' }, { width: 8, align: 'right' }], [
      ['Item', 'Qty', 'Price'],
      ['Sourdough loaf', '2', '14.20'],
      ['Café crème', '1', '3.50 €'],
    ])
    .rule({ style: 'double' })
    .bold(true).text('Bold').bold(false).text(' ').underline(true).text('Underline').underline(false)
    .text(' ').invert(true).text('Invert').invert(false).text(' ').italic(true).text('Italic').italic(false)
    .newline()
    .font('B').line('Font B: more columns per line, 0123456789').font('A')
    .align('right').line('Right aligned').align('center').line('Centred').align('left')
    .image(img(64, 48, crossPicture(64, 48)), 64, 48, 'threshold')
    .barcode('4006381333931', 'ean13', 60)
    .barcode(code128, 'code128', 60)
    .qrcode(qr, 2, 4, 'm')
    .pulse()
    .cut()
    .encode(), {
      exercises: 'code page auto, centred double-size header, rules, table columns, bold/underline/invert/italic, font B, alignment, column image, EAN-13, CODE128, QR, drawer pulse, cut',
      symbols: [{ symbology: 'EAN-13', value: '4006381333931' }, { symbology: 'CODE128', value: code128 },
        { symbology: 'QR', value: qr }],
    });

  write(lib, 'codepages', enc()
    .codepage('cp437').line('cp437: ─═│ ░▒▓ ' + 'Ñandú é ü')
    .codepage('cp858').line('cp858: ' + TEXT_LATIN)
    .codepage('cp737').line('cp737: ' + TEXT_GREEK)
    .codepage('cp866').line('cp866: ' + TEXT_CYRILLIC)
    .codepage('cp857').line('cp857: ' + TEXT_TURKISH)
    .codepage('windows1252').line('1252: ' + TEXT_LATIN)
    .codepage('auto').line('auto: ' + TEXT_LATIN + ' ' + TEXT_GREEK)
    .cut().encode(), { exercises: 'text outside ASCII with explicit code pages 437, 858, 737 (Greek), 866 (Cyrillic), 857 (Turkish), 1252 and automatic selection; box-drawing and shade characters' });

  write(lib, 'layout', enc()
    .align('center').size(1, 2).line('CENTRED HEADER').size(1, 1).align('left')
    .box({ width: 30, align: 'center', style: 'single' }, 'Boxed, centred')
    .table([{ width: 20, marginRight: 2 }, { width: 20, align: 'right' }], [
      ['Subtotal', '17.70'], ['VAT 20%', '3.54'], [{ content: 'Total', align: 'left' }, (e) => e.bold(true).text('21.24 €').bold(false)],
    ])
    .size(3, 3).line('3x3').size(1, 1)
    .font('B').line('Font B line').font('A')
    .size('small').line('small size').size('normal')
    .cut('partial').encode(), { exercises: 'centred header, box, table with margins, sizes (1x2, 3x3, small), fonts A/B, partial cut' });

  const barcodes = [
    { symbology: 'EAN-13', value: '5901234123457', lib: 'ean13' },
    { symbology: 'CODE39', value: 'CV-2024', lib: 'code39' },
    { symbology: 'CODE128', value: code128, lib: 'code128' },
    { symbology: 'GS1-128', value: gs1, lib: 'gs1-128' },
  ];
  let b = enc();
  for (const s of barcodes) b = b.line(s.symbology + ' ' + s.value).barcode(s.value, s.lib, { height: 50, text: true });
  b = b.qrcode(qr, { model: 2, size: 4, errorlevel: 'm' }).pdf417(pdf, { columns: 3, errorlevel: 1 });
  write(lib, 'codes', b.cut().encode(), {
    exercises: 'barcodes EAN-13, CODE39, CODE128 (set B), GS1-128 (its own barcode type, application identifiers without brackets), QR, PDF417',
    symbols: [...barcodes.map(s => ({ symbology: s.symbology, value: s.value, sentAs: s.lib })),
      { symbology: 'QR', value: qr }, { symbology: 'PDF417', value: pdf }],
  });

  const pic = (w, h, f, mode) => [img(w, h, f), { width: w, height: h, algorithm: 'threshold', mode }];
  write(lib, 'images', enc()
    .line('BEFORE')
    .image(...pic(64, 48, columnBytes(64, 24), 'column')).line('AFTER column')
    .image(...pic(64, 48, rasterBytes(64), 'raster')).line('AFTER raster')
    .image(...pic(96, 48, crossPicture(96, 48), 'raster')).line('AFTER cross')
    .cut().encode(), { exercises: 'query-like bytes (05 08, 05 09, 10 04 01, ...) as the data of a 24-dot column image and of a raster image, a cross picture as raster; text before and after each image' });

  write(lib, 'drawer', enc().line('Drawer 1 then 2').pulse(0, 100, 500).pulse(1, 50, 250).encode(),
    { exercises: 'cash-drawer pulse on both drawer pins, no cut' });
}

// node-thermal-printer ---------------------------------------------------------------

function thermalJobs() {
  const { ThermalPrinter, PrinterTypes } = require('node-thermal-printer');
  const lib = { name: 'node-thermal-printer', short: 'ntp', version: version('node-thermal-printer') };
  // The library's first printer type is its baseline command set.
  const type = Object.values(PrinterTypes)[0];
  const make = (characterSet) => new ThermalPrinter({ type, width: 42, characterSet });

  const code128 = 'CV-2024-0001';
  const qr = 'https://example.com/r/2024-0002';
  const pdf = 'NTP PDF417 0002';
  let p = make('PC858_EURO');
  p.alignCenter(); p.setTextQuadArea(); p.bold(true); p.println('CAFÉ MÜLLER'); p.bold(false); p.setTextNormal();
  p.println(TEXT_LATIN); p.alignLeft(); p.drawLine();
  p.tableCustom([{ text: 'Item', align: 'LEFT', width: 0.6 }, { text: 'Qty', align: 'RIGHT', width: 0.1 },
    { text: 'Price', align: 'RIGHT', width: 0.25 }]);
  p.tableCustom([{ text: 'Sourdough loaf', align: 'LEFT', width: 0.6 }, { text: '2', align: 'RIGHT', width: 0.1 },
    { text: '14.20', align: 'RIGHT', width: 0.25, bold: true }]);
  p.leftRight('Total', '14.20 €');
  p.drawLine();
  p.underline(true); p.println('Underline'); p.underline(false);
  p.underlineThick(true); p.println('Thick underline'); p.underlineThick(false);
  p.invert(true); p.println('Invert'); p.invert(false);
  p.upsideDown(true); p.println('Upside down'); p.upsideDown(false);
  p.setTypeFontB(); p.println('Font B: more columns per line, 0123456789'); p.setTypeFontA();
  p.setTextDoubleHeight(); p.println('Double height'); p.setTextDoubleWidth(); p.println('Double width');
  p.setTextSize(2, 2); p.println('3x3'); p.setTextNormal();
  p.alignRight(); p.println('Right aligned'); p.alignLeft();
  p.printBarcode('4006381333931', 67, { hriPos: 2, height: 60 });
  p.code128(code128, { hriPos: 2, height: 60, width: 2 });
  p.printQR(qr, { cellSize: 4, correction: 'M' });
  p.openCashDrawer();
  p.cut();
  write(lib, 'feature', p.getBuffer(), {
    exercises: 'code page 858, quad-area header, table, left/right columns, rules, bold/underline/thick underline/invert/upside-down, font B, sizes, alignment, EAN-13, CODE128, QR, drawer, cut',
    symbols: [{ symbology: 'EAN-13', value: '4006381333931' }, { symbology: 'CODE128', value: code128 },
      { symbology: 'QR', value: qr }],
  });

  p = make('PC437_USA');
  p.println('437: Ñandú é ü ─═│░▒▓');
  p.setCharacterSet('PC858_EURO'); p.println('858: ' + TEXT_LATIN);
  p.setCharacterSet('PC737_GREEK'); p.println('737: ' + TEXT_GREEK);
  p.setCharacterSet('PC866_CYRILLIC2'); p.println('866: ' + TEXT_CYRILLIC);
  p.setCharacterSet('PC857_TURKISH'); p.println('857: ' + TEXT_TURKISH);
  p.setCharacterSet('WPC1252'); p.println('1252: ' + TEXT_LATIN);
  p.setCharacterSet('PC437_USA'); p.println('auto: ' + TEXT_GREEK + ' ' + TEXT_CYRILLIC);
  p.cut();
  write(lib, 'codepages', p.getBuffer(), { exercises: 'text outside ASCII with code pages 437, 858, 737, 866, 857, 1252 and the library switching pages by itself for characters the current page lacks' });

  p = make('PC437_USA');
  const bars = [{ symbology: 'EAN-13', value: '5901234123457', type: 67 }, { symbology: 'CODE39', value: 'CV-2024', type: 69 },
    { symbology: 'CODE128', value: '12345678901234', type: 73 }];
  for (const s of bars) { p.println(s.symbology + ' ' + s.value); p.printBarcode(s.value, s.type, { hriPos: 2, height: 50, width: 2 }); p.newLine(); }
  p.printQR(qr, { cellSize: 3, correction: 'L', model: 2 });
  p.pdf417(pdf, { columns: 3, correction: 1 });
  p.cut();
  write(lib, 'codes', p.getBuffer(), {
    exercises: 'barcodes EAN-13, CODE39, CODE128 (digits sent in set B), QR, PDF417',
    symbols: [...bars.map(s => ({ symbology: s.symbology, value: s.value })), { symbology: 'QR', value: qr },
      { symbology: 'PDF417', value: pdf }],
  });

  p = make('PC437_USA');
  p.println('BEFORE');
  p.printImageBuffer(png(64, 48, rasterBytes(64)));
  p.println('AFTER raster');
  p.printImageBuffer(png(96, 48, crossPicture(96, 48)));
  p.println('AFTER cross');
  p.cut();
  // printImageBuffer is async only by signature: it appends synchronously.
  write(lib, 'images', p.getBuffer(), { exercises: 'query-like bytes (05 08, 05 09, 10 04 01, ...) as raster image data, a cross picture, text before and after' });

  p = make('PC437_USA');
  p.println('Status and drawer');
  p.getStatus();
  p.openCashDrawer();
  p.beep(2, 1);
  write(lib, 'status', p.getBuffer(), { exercises: 'the library\'s paper status query, drawer pulse and buzzer' });
}

// receiptline ------------------------------------------------------------------------

function receiptlineJobs(svgDirs) {
  const receiptline = require('receiptline');
  const lib = { name: 'receiptline', short: 'receiptline', version: version('receiptline') };
  const b64 = (w, h, f) => png(w, h, f).toString('base64');
  const cpl = 42;

  const qr = 'https://example.com/r/2024-0003';
  const code128 = 'CV-2024-0001';
  const jobs = [
    {
      name: 'feature', encoding: 'multilingual',
      exercises: 'centred double-size header, columns laid out with positions and margins, rules with box-drawing, bold/underline/invert, sizes, alignment, image, EAN-13, CODE128, QR, drawer, cut',
      symbols: [{ symbology: 'EAN-13', value: '4006381333931' }, { symbology: 'CODE128', value: code128 },
        { symbology: 'QR', value: qr }],
      doc: [
        '^^^CAFÉ MÜLLER',
        'Señor: 5 € paid',
        '{border:line; width:*,4,10}',
        '"Item" | "Qty" | "Price"',
        '-',
        'Sourdough loaf | 2 | 14.20',
        'Café crème | 1 | 3.50 €',
        '-',
        '{border:space; width:auto}',
        '_Underline_ "Bold" `Invert` ^Wide^ ^^Tall^^',
        '| Right aligned',
        'Left aligned |',
        '{image:' + b64(64, 48, crossPicture(64, 48)) + '}',
        '{code:4006381333931; option:ean,2,60,hri}',
        '{code:' + code128 + '; option:code128,2,60,hri}',
        '{code:' + qr + '; option:qrcode,4,m}',
        '{command:\\x1bp\\x00\\x19\\xfa}',
        '=',
      ],
    },
    {
      name: 'codepages', encoding: 'multilingual',
      exercises: 'text outside ASCII with the library choosing code pages itself (Latin, €, Greek, Cyrillic, Turkish), box-drawing rules',
      doc: ['437: Ñandú é ü', TEXT_LATIN, TEXT_GREEK, TEXT_CYRILLIC, TEXT_TURKISH, '-', '{border:line; width:10,10}', 'a | b', '-'],
    },
    {
      name: 'table', encoding: 'cp858',
      exercises: 'code page 858, nested columns with line borders, wrapped and right-aligned cells, a centred header',
      doc: [
        '{width:*}', '"^^Receipt 0001"', '{border:line; width:*,6,10}',
        'Item | Qty | Price', '-',
        'A long item name that wraps over two lines | 1 | 1.00 €',
        'Short | 12 | 120.00 €', '-', '{border:space; width:*,12}', 'Total | "133.10 €"',
      ],
    },
    {
      name: 'codes', encoding: 'cp437',
      exercises: 'barcodes EAN-13, CODE39, CODE128 with a digit run (the library sends it in set C), QR',
      symbols: [{ symbology: 'EAN-13', value: '5901234123457' }, { symbology: 'CODE39', value: 'CV-2024' },
        { symbology: 'CODE128', value: code128 }, { symbology: 'CODE128', value: '12345678901234' }, { symbology: 'QR', value: qr }],
      doc: ['{code:5901234123457; option:ean,2,50,hri}', '{code:CV-2024; option:code39,2,50,hri}',
        '{code:' + code128 + '; option:code128,2,50,hri}', '{code:12345678901234; option:code128,2,50,hri}',
        '{code:' + qr + '; option:qrcode,4,l}'],
    },
    {
      name: 'images', encoding: 'cp437',
      exercises: 'query-like bytes (05 08, 05 09, 10 04 01, ...) as raster image data, a cross picture, text before and after',
      doc: ['BEFORE', '{image:' + b64(64, 48, rasterBytes(64)) + '}', 'AFTER image', '{image:' + b64(96, 48, crossPicture(96, 48)) + '}', 'AFTER cross'],
    },
    {
      name: 'impact-images', encoding: 'cp437', command: 'impact', cpl: 40,
      exercises: 'the query-like bytes as an 8-dot column image (the impact-printer set), text before and after',
      doc: ['BEFORE', '{image:' + b64(64, 48, columnBytes(64, 8)) + '}', 'AFTER image'],
    },
  ];
  // An impact printer's command set: column images, no cut, 40 columns.
  // The library leaves barcodes and 2D codes out in this set, so the job carries none.
  jobs.push({ ...jobs[0], name: 'impact', command: 'impact', cpl: 40, symbols: [],
    exercises: 'the feature receipt in the library\'s impact-printer command set: column images (8-dot), ESC ! sizes, red/black ESC r, no barcodes' });
  for (const j of jobs) {
    const doc = j.doc.join('\n');
    const opts = { cpl: j.cpl || cpl, encoding: j.encoding };
    const bytes = Buffer.from(receiptline.transform(doc, { ...opts, command: j.command || 'generic' }), 'binary');
    const dir = write(lib, j.name, bytes, j);
    const svg = receiptline.transform(doc, { ...opts, command: 'svg' });
    fs.writeFileSync(path.join(dir, j.name + '.svg'), svg);
    svgDirs.add(dir);
  }
}

const svgDirs = new Set();
encoderJobs();
thermalJobs();
receiptlineJobs(svgDirs);
fs.writeFileSync(path.join(OUT, 'manifest.json'), JSON.stringify(manifest, null, 2) + '\n');
for (const j of manifest.jobs) {
  console.log(`${j.job.padEnd(28)} ${String(j.bytes).padStart(6)} B  05/10 in image data: ${j.imageDataHolds0510 ? 'yes' : 'no'}`);
}
