// The page's worker: holds the sheet in the module, runs the command line's
// stages on it, encodes the result pages as PNG and packs the downloads, so
// the page itself never waits for any of it.
import { encode as encodePng } from 'fast-png';
import { zipSync } from 'fflate';
import { decodeSheet, SheetRefused } from './decode.js';

/* global createCore */
importScripts('spritestrip_core.js');
const core = createCore();

let sheetName = '';

const post = (message, transfer = []) => self.postMessage(message, transfer);

function progress(stage, done, total) {
  post({ type: 'progress', stage, done, total });
}

// A fixed time in the zip, so the same run gives the same zip.
const ZIP_TIME = new Date(2000, 0, 1);

function download(files, base) {
  if (files.length === 1) return { name: files[0].name, bytes: files[0].bytes };
  const entries = {};
  for (const file of files)
    entries[file.name] = [file.bytes, { level: file.name.endsWith('.png') ? 0 : 6, mtime: ZIP_TIME }];
  return { name: `${base}.zip`, bytes: zipSync(entries) };
}

async function handle(message) {
  const module = await core;
  switch (message.type) {
    case 'formats':
      post({ type: 'formats', formats: module.formats() });
      break;
    case 'open': {
      progress('reading', 0, 1);
      await decodeSheet(module, new Uint8Array(message.bytes));
      sheetName = message.name;
      const size = module.sheetSize();
      const rgba = module.sheetRgba();
      const bitmap = await createImageBitmap(new ImageData(new Uint8ClampedArray(rgba.buffer), size.width, size.height));
      post({ type: 'opened', id: message.id, name: sheetName, width: size.width, height: size.height, bitmap }, [bitmap]);
      break;
    }
    case 'colour':
      post({ type: 'colour', id: message.id, colour: module.colourAt(message.x, message.y) });
      break;
    case 'run': {
      progress('cutting', 0, 1);
      const run = module.run(sheetName, message.args, (done, total) => progress('cutting', done, total));
      if (run.error) throw new SheetRefused(run.error);
      const files = [];
      const pages = [];
      let encoded = 0;
      const images = run.extras.length + run.images.length;
      const encode = (image) => encodePng({ width: image.width, height: image.height, data: image.rgba, depth: 8, channels: 4 });
      // As the tool writes them: frames on their own and the preview first.
      for (const image of run.extras) {
        progress('writing', encoded++, images);
        files.push({ name: image.name, bytes: encode(image) });
      }
      for (const image of run.images) {
        progress('writing', encoded++, images);
        files.push({ name: image.name, bytes: encode(image) });
        const bitmap = await createImageBitmap(new ImageData(new Uint8ClampedArray(image.rgba.buffer), image.width, image.height));
        pages.push({ name: image.name, width: image.width, height: image.height, bitmap });
      }
      files.push(...run.files);
      progress('writing', 1, 1);
      const base = sheetName.replace(/\.[^.]*$/, '') + '_result';
      post({
        type: 'result', id: message.id,
        background: run.background, gridLine: run.gridLine, droppedLine: run.droppedLine,
        frames: run.frames, animations: run.animations, fps: run.fps,
        pages, files: files.map((f) => ({ name: f.name, size: f.bytes.length })),
        download: files.length ? download(files, base) : null,
      }, pages.map((p) => p.bitmap));
      break;
    }
  }
}

// One message at a time, in order: a run never sees a sheet half read.
let queue = Promise.resolve();
self.onmessage = (event) => {
  const message = event.data;
  queue = queue.then(() => handle(message)).catch((error) => {
    const known = error instanceof SheetRefused;
    post({ type: 'error', id: message.id, request: message.type, message: known ? error.message : `internal error: ${error && error.message}` });
  });
};
