// Feeds a VT byte file into a headless xterm.js terminal and times its serialize addon over the
// whole buffer (scrollback included). Prints one JSON line: output bytes and seconds.
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import headless from '@xterm/headless';
import serialize from '@xterm/addon-serialize';

const [file, cols, rows, scrollback] = process.argv.slice(2);
const terminal = new headless.Terminal({
  cols: Number(cols), rows: Number(rows), scrollback: Number(scrollback), allowProposedApi: true,
});
const addon = new serialize.SerializeAddon();
terminal.loadAddon(addon);
await new Promise((resolve) => terminal.write(readFileSync(file), resolve));
addon.serialize();  // warm-up
const runs = 1;
let bytes = 0;
const start = performance.now();
for (let i = 0; i < runs; ++i) bytes += Buffer.byteLength(addon.serialize());
const seconds = (performance.now() - start) / 1000;
console.log(JSON.stringify({ bytes, seconds }));
