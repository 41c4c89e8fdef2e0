// The page in headless Chromium against the command-line tool: for the same
// options the downloads hold the tool's files, atlas bytes equal and result
// pixels equal; modes, background picking, animations, bad files and a
// large sheet; and nothing is fetched from anywhere but the page's server.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, writeFile, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, basename } from 'node:path';
import { deflateSync } from 'node:zlib';
import { unzipSync } from 'fflate';
import { encode } from 'fast-png';
import { serve, launch, openSheet, setOptions, download, runTool, pixels, sleep, ROOT, CORPUS } from './support.mjs';

const EXAMPLE = join(ROOT, 'examples/roguelike_characters_magenta.png');
const SHEETS = [
  EXAMPLE,
  join(CORPUS, 'sheets/kenney_micro-roguelike_tilemap_packed.png'), // palette, a grid of 8 x 8 tiles
  join(CORPUS, 'sheets/allegro5_cosmic-protector_large_font.png'), // palette on yellow
  join(CORPUS, 'sheets/kenney_roguelike-rpg_roguelikeSheet_transparent.png'), // RGBA, tiles with gaps
];

// Every form field a set of options touches starts from the page's defaults.
const FORM_DEFAULTS = {
  background: 'auto', mode: 'default', merge: 2, grid: 'auto', 'cell-width': 32, 'cell-height': 32, columns: 4, rows: 4,
  'offset-x': 0, 'offset-y': 0, 'gap-x': 0, 'gap-y': 0, trim: false, 'keep-empty': false, layout: 'strip', pad: 1,
  extrude: 0, animations: false, 'animation-names': '', fps: 10,
  'format-json-hash': false, 'format-json-array': false, 'format-aseprite': false, 'format-godot': false,
  'format-libgdx': false, 'format-starling': false, 'format-css': false,
  'connect-8': false, 'min-area': 0, tolerance: 0, 'alpha-background': -1, order: 'reading', name: '', transparent: 'none',
  dedupe: false, bleed: false, premultiply: false, split: false, preview: false, 'max-width': 0, 'max-size': '', pot: false,
  rotate: false, filter: 'nearest', pivot: '',
};

// The option sets the page must match the tool on, for every sheet.
const MAIN_SETS = [
  { name: 'default', args: ['--format', 'json-hash'], form: { 'format-json-hash': true } },
  { name: '--exact', args: ['--exact', '--format', 'json-hash'], form: { mode: 'exact', 'format-json-hash': true } },
  { name: '--grid auto', args: ['--grid', 'auto', '--format', 'json-hash'], form: { mode: 'grid', grid: 'auto', 'format-json-hash': true } },
  { name: '--layout packed --format godot', args: ['--layout', 'packed', '--format', 'godot'], form: { layout: 'packed', 'format-godot': true } },
];

// Each mode and layout option the form has, on the tile sheet with gaps.
const MORE_SETS = [
  { args: ['--merge', '3', '--format', 'json-array'], form: { mode: 'merge', merge: 3, 'format-json-array': true } },
  { args: ['--grid', '16x16', '--grid-gap', '1,1', '--trim', '--format', 'libgdx'],
    form: { mode: 'grid', grid: 'size', 'cell-width': 16, 'cell-height': 16, 'gap-x': 1, 'gap-y': 1, trim: true, 'format-libgdx': true } },
  { args: ['--grid-count', '57x31', '--keep-empty', '--format', 'starling'],
    form: { mode: 'grid', grid: 'count', columns: 57, rows: 31, 'keep-empty': true, 'format-starling': true } },
  { args: ['--grid', '16x16', '--grid-offset', '17,17', '--grid-gap', '1,1', '--layout', 'rows', '--pad', '2', '--extrude', '1', '--format', 'css'],
    form: { mode: 'grid', grid: 'size', 'cell-width': 16, 'cell-height': 16, 'offset-x': 17, 'offset-y': 17, 'gap-x': 1, 'gap-y': 1,
      layout: 'rows', pad: 2, extrude: 1, 'format-css': true } },
  { args: ['--grid', 'auto', '--animations', 'rows', '--animation-names', 'walls,floors', '--fps', '12', '--format', 'json-hash', '--format', 'aseprite', '--format', 'godot'],
    form: { mode: 'grid', grid: 'auto', animations: true, 'animation-names': 'walls,floors', fps: 12,
      'format-godot': true, 'format-aseprite': true, 'format-json-hash': true } },
  { args: ['--transparent', '--dedupe', '--bleed', '--layout', 'packed', '--rotate', '--format', 'json-hash', '--filter', 'linear',
    '--pivot', '0.5,1'],
    form: { transparent: 'all', dedupe: true, bleed: true, layout: 'packed', rotate: true, 'format-json-hash': true, filter: 'linear',
      pivot: '0.5,1' } },
  { args: ['--connect', '8', '--min-area', '4', '--tolerance', '3', '--alpha-background=8', '--order', 'cut', '--premultiply', '--split',
    '--preview', '--layout', 'rows', '--max-size', '256x256', '--pot', '--format', 'libgdx'],
    form: { 'connect-8': true, 'min-area': 4, tolerance: 3, 'alpha-background': 8, order: 'cut', premultiply: true, split: true,
      preview: true, layout: 'rows', 'max-size': '256x256', pot: true, 'format-libgdx': true } },
];

function filesOf(download) {
  if (!download.name.endsWith('.zip')) return { [download.name]: download.bytes };
  return unzipSync(download.bytes);
}

// The page's download against the tool's folder: the same names, atlas
// bytes equal, PNGs of equal pixels.
function assertSameFiles(page, tool, what) {
  assert.deepEqual(Object.keys(page).sort(), Object.keys(tool.files).sort(), `${what}: file names`);
  for (const [name, bytes] of Object.entries(tool.files)) {
    if (name.endsWith('.png')) {
      const a = pixels(page[name]), b = pixels(bytes);
      assert.deepEqual([a.width, a.height], [b.width, b.height], `${what}: ${name} size`);
      assert.ok(Buffer.from(a.rgba).equals(Buffer.from(b.rgba)), `${what}: ${name} pixels`);
    } else {
      assert.equal(Buffer.from(page[name]).toString('latin1'), Buffer.from(bytes).toString('latin1'), `${what}: ${name}`);
    }
  }
}

const state = (page) => page.evaluate(() => ({
  state: document.body.dataset.state,
  message: document.getElementById('message').hidden ? '' : document.getElementById('message').textContent,
  frames: document.querySelectorAll('#frames-list li').length,
  command: document.getElementById('command').textContent,
  found: document.getElementById('background-found').textContent,
}));

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

describe('the page', () => {
  let server, browser, page, foreign, proxied, errors, origin;

  before(async () => {
    ({ server, origin } = await serve());
    ({ browser, page, foreign, proxied, errors } = await launch(origin));
  });

  after(async () => {
    await browser?.close();
    server?.close();
  });

  async function compare(sheet, set, what) {
    await setOptions(page, { ...FORM_DEFAULTS, ...set.form });
    const shown = await state(page);
    assert.equal(shown.message, '', what);
    // The command the page shows is the one that gives its files.
    assert.equal(shown.command, ['spritestrip', '--background', 'auto', ...set.args].join(' '), what);
    const tool = await runTool(sheet, set.args);
    assert.equal(shown.frames, tool.stdout.split('\n').filter((l) => l.startsWith('sx:')).length, `${what}: frames`);
    assertSameFiles(filesOf(await download(page)), tool, what);
  }

  it('gives the command line\'s frames, atlas bytes and pixels for the main option sets', async () => {
    for (const sheet of SHEETS) {
      await openSheet(page, sheet);
      for (const set of MAIN_SETS) await compare(sheet, set, `${basename(sheet)} ${set.name}`);
    }
  });

  it('gives the command line\'s files for every mode, grid setting, layout, animation, frame and pixel option', async () => {
    const sheet = SHEETS[3];
    await openSheet(page, sheet);
    for (const set of MORE_SETS) await compare(sheet, set, set.args.join(' '));
  });

  it('reads TGA, BMP and JPEG sheets with the tool\'s pixels', async () => {
    for (const file of ['tga/allegro5/a4_font.tga', 'bmp/allegro5/alexlogo.bmp', 'jpeg/libjpeg-turbo/testorig.jpg']) {
      await openSheet(page, join(CORPUS, file));
      await compare(join(CORPUS, file), MAIN_SETS[0], file);
    }
  });

  it('downloads every atlas format, and the result alone as one PNG', async () => {
    await openSheet(page, EXAMPLE);
    const formats = await page.$$eval('#formats input', (boxes) => boxes.map((b) => b.value));
    assert.deepEqual(formats, ['json-hash', 'json-array', 'aseprite', 'godot', 'libgdx', 'starling', 'css']);
    for (const format of formats)
      await compare(EXAMPLE, { args: ['--format', format], form: { [`format-${format}`]: true } }, format);
    await setOptions(page, FORM_DEFAULTS);
    const alone = await download(page);
    assert.equal(alone.name, 'roguelike_characters_magenta_result.png');
    assertSameFiles({ [alone.name]: alone.bytes }, await runTool(EXAMPLE, []), 'result alone');
  });

  it('finds the background, and takes a clicked pixel or a typed colour instead', async () => {
    const sheet = SHEETS[1];
    await openSheet(page, sheet);
    await setOptions(page, { ...FORM_DEFAULTS, 'format-json-hash': true });
    assert.match((await state(page)).found, /^background #222323/);
    // Click the sheet's pixel (3, 0) at the view's zoom.
    const runs = await page.evaluate(() => Number(document.body.dataset.runs));
    const zoom = await page.$eval('#zoom-level', (e) => parseInt(e.textContent, 10) / 100);
    const box = await (await page.$('#canvas')).boundingBox();
    await page.mouse.click(box.x + 3.5 * zoom, box.y + 0.5 * zoom);
    await page.waitForFunction((before) => Number(document.body.dataset.runs) > before && document.body.dataset.state === 'done', {}, runs);
    const picked = await page.$eval('#background', (e) => e.value);
    const tool = await runTool(sheet, ['--background', picked, '--format', 'json-hash']);
    assert.notEqual(picked, '#222323');
    assert.equal((await state(page)).frames, tool.stdout.split('\n').filter((l) => l.startsWith('sx:')).length);
    assertSameFiles(filesOf(await download(page)), tool, `picked ${picked}`);
    // A typed colour, as --background takes it.
    await setOptions(page, { background: '0,0,0' });
    assert.match((await state(page)).found, /^background #000000/);
    await setOptions(page, { background: 'not a colour' });
    assert.match((await state(page)).message, /background/);
  });

  it('plays an animation', async () => {
    await openSheet(page, SHEETS[1]);
    await setOptions(page, { ...FORM_DEFAULTS, mode: 'grid', animations: true, fps: 20 });
    const names = await page.$$eval('#animations-list button', (b) => b.map((x) => x.dataset.animation));
    assert.ok(names.length >= 2, 'one animation per row');
    await page.click('#animations-list button');
    const steps = new Set();
    for (let i = 0; i < 20; i++) {
      steps.add(await page.$eval('#player', (c) => c.dataset.step));
      await sleep(40);
    }
    assert.ok(steps.size >= 3, `frames shown: ${[...steps]}`);
    assert.match(await page.$eval('#player-caption', (e) => e.textContent), /frame \d+ of \d+ at 20 fps/);
  });

  it('says in one line why a file is refused, and stays usable', async () => {
    const folder = await mkdtemp(join(tmpdir(), 'spritestrip-bad-'));
    const example = await readFile(EXAMPLE);
    // A PNG whose header claims w x h pixels, with a little data.
    const chunk = (type, data) => {
      const bytes = Buffer.alloc(12 + data.length);
      bytes.writeUInt32BE(data.length, 0);
      bytes.write(type, 4, 'latin1');
      data.copy(bytes, 8);
      bytes.writeUInt32BE(crc32(bytes.subarray(4, 8 + data.length)), 8 + data.length);
      return bytes;
    };
    const ihdr = (w, h) => {
      const header = Buffer.alloc(13);
      header.writeUInt32BE(w, 0);
      header.writeUInt32BE(h, 4);
      header.set([8, 6, 0, 0, 0], 8);
      return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
        chunk('IDAT', deflateSync(Buffer.alloc(1000))), chunk('IEND', Buffer.alloc(0))]);
    };
    const cases = [
      ['notes.png', Buffer.from('these are notes, not an image\n'), 'not an image, or damaged'],
      ['truncated.png', example.subarray(0, example.length >> 1), 'not an image, or damaged'],
      ['huge.png', ihdr(30000, 30000), '30000 x 30000 pixels, more than the 268435456 this tool takes'],
      ['wide.png', ihdr(4000000, 1), 'not an image, or damaged'],
    ];
    for (const [name, bytes, words] of cases) {
      await writeFile(join(folder, name), bytes);
      await openSheet(page, join(folder, name));
      await page.waitForFunction(() => !document.getElementById('message').hidden);
      assert.equal((await state(page)).message, `"${name}": ${words}`, name);
      // The tool refuses it in the same words.
      assert.match((await runTool(join(folder, name), [])).stderr, new RegExp(`${name}": ${words}; skipped`), name);
    }
    await openSheet(page, EXAMPLE);
    assert.equal((await state(page)).message, '');
    assert.equal((await state(page)).state, 'done');
  });

  it('cuts an 8192 x 8192 sheet while the page keeps answering', async () => {
    const side = 8192, step = 256;
    const rgb = new Uint8Array(side * side * 3);
    for (let i = 0; i < rgb.length; i += 3) rgb[i] = 255, rgb[i + 2] = 255;
    // A 40 x 40 square of its own colour in every 256 x 256 cell.
    for (let cy = 0; cy < side; cy += step)
      for (let cx = 0; cx < side; cx += step)
        for (let y = cy + 8; y < cy + 48; y++)
          for (let x = cx + 8; x < cx + 48; x++) rgb.set([cx >> 5, cy >> 5, 40], (y * side + x) * 3);
    const file = join(await mkdtemp(join(tmpdir(), 'spritestrip-large-')), 'large.png');
    await writeFile(file, encode({ width: side, height: side, data: rgb, channels: 3, depth: 8 }));
    const runs = await page.evaluate(() => Number(document.body.dataset.runs));
    await (await page.$('#file')).uploadFile(file);
    // While the worker reads and cuts, this thread answers at once.
    let answered = 0, longest = 0, progressSeen = false;
    for (;;) {
      const asked = Date.now();
      const now = await page.evaluate(() => ({ runs: Number(document.body.dataset.runs), state: document.body.dataset.state,
        progress: document.getElementById('progress').hidden ? -1 : document.getElementById('progress').value }));
      longest = Math.max(longest, Date.now() - asked);
      if (now.runs > runs && now.state !== 'running') break;
      answered++;
      if (now.progress >= 0 && now.progress < 1) progressSeen = true;
      await sleep(50);
    }
    assert.ok(answered >= 5, `answers while working: ${answered}`);
    assert.ok(progressSeen, 'the progress bar showed');
    assert.equal((await state(page)).frames, (side / step) ** 2);
    console.log(`# 8192 x 8192: ${answered} answers while working, the slowest in ${longest} ms`);
  });

  // The README's pictures: SPRITESTRIP_SCREENSHOTS=../docs npm test.
  it('shows the sheet with numbered boxes, the result and a playing animation', async () => {
    const folder = process.env.SPRITESTRIP_SCREENSHOTS || (await mkdtemp(join(tmpdir(), 'spritestrip-shots-')));
    await openSheet(page, EXAMPLE);
    await setOptions(page, { ...FORM_DEFAULTS, layout: 'packed', animations: true, 'format-json-hash': true, 'format-godot': true });
    await page.click('#zoom-fit');
    for (let i = 0; i < 4; i++) await page.click('#zoom-in');
    await page.click('#animations-list li:nth-child(3) button');
    await page.click('#frames-list li:nth-child(40)');
    await sleep(300);
    await page.screenshot({ path: join(folder, 'web_sheet.png') });
    await page.click('[data-view=result]');
    await page.click('#zoom-in');
    await sleep(300);
    await page.screenshot({ path: join(folder, 'web_result.png') });
    await page.click('[data-view=sheet]');
    for (const name of ['web_sheet.png', 'web_result.png']) {
      const shot = pixels(await readFile(join(folder, name)));
      assert.deepEqual([shot.width, shot.height], [1400, 900], name);
    }
  });

  it('fetched nothing from anywhere else and raised no error', () => {
    assert.deepEqual(foreign, []);
    assert.deepEqual(proxied(), []);
    assert.deepEqual(errors, []);
  });
});
