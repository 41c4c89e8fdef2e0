// Puts the page together: index.html and style.css as they are, the page's
// and the worker's scripts each bundled into one file with the npm
// libraries they import, and the module the build made.
// node web/bundle.mjs MODULE_DIR SITE_DIR
import { build } from 'esbuild';
import { copyFileSync, mkdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const [moduleDir, site] = process.argv.slice(2);
const source = join(dirname(fileURLToPath(import.meta.url)), 'src');
mkdirSync(site, { recursive: true });
for (const file of ['index.html', 'style.css']) copyFileSync(join(source, file), join(site, file));
for (const file of ['spritestrip_core.js', 'spritestrip_core.wasm']) copyFileSync(join(moduleDir, file), join(site, file));
await build({
  entryPoints: [join(source, 'main.js'), join(source, 'worker.js')],
  outdir: site,
  bundle: true,
  format: 'iife',
  target: 'es2022',
  minify: true,
  sourcemap: true,
  logLevel: 'warning',
});
