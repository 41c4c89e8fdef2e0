// What the browser tests share: a static server for the built page, headless
// Chromium that may reach nothing but that server, the command-line tool,
// and PNG pixels read the way the tool reads them.
import { createServer } from 'node:http';
import { readFile, mkdtemp, readdir } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';
import { decode } from 'fast-png';
import { pngToRgba } from '../src/decode.js';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const SITE = process.env.SPRITESTRIP_SITE || join(ROOT, 'build-web/site');
export const TOOL = process.env.SPRITESTRIP_TOOL || join(ROOT, 'build/spritestrip');
// CI lays the shared test images beside the repository.
export const CORPUS = join(ROOT, '../shared/corpus');
export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.map': 'application/json' };

export async function serve() {
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://x').pathname;
    const file = join(SITE, path === '/' ? 'index.html' : path);
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

// A proxy that refuses every request and remembers it. Chromium reaches
// the page's server directly (loopback is never proxied) and everything
// else only through this, so what it saw is all that the page, its worker
// and the browser tried to fetch from elsewhere.
async function refusingProxy() {
  const seen = [];
  const proxy = createServer((request, response) => {
    seen.push(request.url);
    response.writeHead(403);
    response.end();
  });
  proxy.on('connect', (request, socket) => {
    seen.push(`connect ${request.url}`);
    socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
  });
  await new Promise((done) => proxy.listen(0, '127.0.0.1', done));
  return { proxy, seen };
}

export async function launch(origin) {
  const { proxy, seen } = await refusingProxy();
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-default-apps',
      '--disable-sync', '--no-first-run', '--disable-domain-reliability', '--disable-client-side-phishing-detection',
      '--metrics-recording-only', '--disable-features=Translate,OptimizationHints,MediaRouter',
      `--proxy-server=http://127.0.0.1:${proxy.address().port}`,
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--window-size=1400,900',
    ],
    defaultViewport: { width: 1400, height: 900 },
  });
  browser.on('disconnected', () => proxy.close());
  const page = await browser.newPage();
  // What the page and its worker ask for, as the browser reports it.
  const foreign = [];
  page.on('request', (request) => { if (!request.url().startsWith(origin) && !/^(blob|data):/.test(request.url())) foreign.push(request.url()); });
  // The browser's own housekeeping (its updater, clock and account
  // services) goes to its vendor's hosts whatever page is open; anything
  // else that reached the proxy came from the page.
  const housekeeping = /^(connect )?(https?:\/\/)?[\w.-]*\.(google|googleapis|gvt1)\.com[:/]/;
  const proxied = () => seen.filter((url) => !housekeeping.test(url));
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.goto(origin, { waitUntil: 'load' });
  await page.waitForSelector('#formats input');
  return { browser, page, foreign, proxied, errors };
}

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Opens file in the page and waits for its first run (or its refusal).
export async function openSheet(page, file) {
  const runs = await page.evaluate(() => Number(document.body.dataset.runs || 0));
  const input = await page.$('#file');
  await input.uploadFile(file);
  await page.waitForFunction((before) => Number(document.body.dataset.runs || 0) > before ||
    (document.body.dataset.state !== 'opening' && !document.getElementById('message').hidden), { timeout: 120000 }, runs);
}

// Sets the form (id: value; booleans tick boxes) and waits for the run it starts.
export async function setOptions(page, values) {
  const runs = await page.evaluate(() => Number(document.body.dataset.runs || 0));
  await page.evaluate((v) => {
    for (const [id, value] of Object.entries(v)) {
      const field = document.getElementById(id);
      if (typeof value === 'boolean') field.checked = value;
      else field.value = String(value);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    }
  }, values);
  await page.waitForFunction((before) => Number(document.body.dataset.runs || 0) > before && document.body.dataset.state !== 'running',
    { timeout: 120000 }, runs);
}

// Clicks Download and gives the file it hands the browser: { name, bytes },
// read from the link the page clicks (headless Chromium saves downloads
// only where its profile lets it).
export async function download(page) {
  const file = await page.evaluate(async () => {
    const click = HTMLAnchorElement.prototype.click;
    let link = null;
    HTMLAnchorElement.prototype.click = function () { link = { name: this.download, href: this.href }; };
    try {
      document.getElementById('download').click();
    } finally {
      HTMLAnchorElement.prototype.click = click;
    }
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { name: link.name, data: btoa(text) };
  });
  return { name: file.name, bytes: new Uint8Array(Buffer.from(file.data, 'base64')) };
}

// The tool on sheet with args, writing into a new folder: its files,
// standard output and standard error.
export async function runTool(sheet, args) {
  const out = await mkdtemp(join(tmpdir(), 'spritestrip-cli-'));
  // A refused sheet ends the run with status 1: its line is what counts.
  const { stdout, stderr } = await promisify(execFile)(TOOL, ['--background', 'auto', '--out', out, ...args, sheet],
    { maxBuffer: 1 << 28 }).catch((failure) => failure);
  const files = {};
  for (const name of await readdir(out)) files[name] = new Uint8Array(await readFile(join(out, name)));
  return { files, stdout, stderr };
}

export function pixels(bytes) {
  const png = decode(bytes);
  return { width: png.width, height: png.height, rgba: pngToRgba(png) };
}

export const haveTool = () => existsSync(TOOL);
