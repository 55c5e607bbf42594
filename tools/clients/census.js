'use strict';
// Prints which commands each client job sends and how often: one table per job, then a
// table of commands by library. Usage: node census.js [--totals] [job.bin ...]
// (without files: every job in tests/data/clients/manifest.json).

const fs = require('fs');
const path = require('path');
const { walk } = require('./walker');

const DATA = path.resolve(__dirname, '../../tests/data/clients');
const args = process.argv.slice(2);
const totalsOnly = args.includes('--totals');
let files = args.filter(a => !a.startsWith('--'));
let libOf = f => path.basename(path.dirname(f));
if (files.length === 0) {
  const manifest = JSON.parse(fs.readFileSync(path.join(DATA, 'manifest.json'), 'utf8'));
  files = manifest.jobs.map(j => path.join(DATA, j.job));
  const names = new Map(manifest.jobs.map(j => [path.join(DATA, j.job), `${j.library} ${j.version}`]));
  libOf = f => names.get(f);
}

const byLib = new Map();
for (const file of files) {
  const counts = new Map();
  for (const cmd of walk(fs.readFileSync(file))) {
    if (cmd.name === 'text') continue;
    const name = cmd.truncated ? cmd.name + ' (cut short)' : cmd.name;
    counts.set(name, (counts.get(name) || 0) + 1);
  }
  const lib = libOf(file);
  if (!byLib.has(lib)) byLib.set(lib, new Map());
  for (const [k, v] of counts) byLib.get(lib).set(k, (byLib.get(lib).get(k) || 0) + v);
  if (!totalsOnly) {
    console.log(path.relative(process.cwd(), file));
    for (const [k, v] of [...counts].sort()) console.log(`  ${k.padEnd(16)} ${v}`);
  }
}

const libs = [...byLib.keys()];
const all = [...new Set(libs.flatMap(l => [...byLib.get(l).keys()]))].sort();
const short = libs.map(l => l.replace(/^@[^/]+\//, '').replace(/ .*/, ''));
console.log('\ncommand          | ' + short.join(' | '));
console.log('---------------- | ' + short.map(s => '-'.repeat(s.length)).join(' | '));
for (const c of all) {
  console.log(c.padEnd(16) + ' | ' + libs.map((l, i) => String(byLib.get(l).get(c) || 0).padStart(short[i].length)).join(' | '));
}
console.log('\nlibraries: ' + libs.join(', '));
