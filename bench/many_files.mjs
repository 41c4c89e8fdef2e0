// Many files, one atlas: N small PNG files (icons and frames of 8 to 96
// pixels a side, on transparent margins, one in ten a copy of another) packed
// into one atlas by the tool (--atlas --whole --trim --dedupe) and by
// free-tex-packer-core (npm, its documented packAsync with trimming, identical
// detection and the same padding, no rotation), each in a child process of
// its own, timed alternately, with its peak resident memory and its fill:
// the stored frames' area over the pages' area.
//
// Usage: node bench/many_files.mjs TOOL [N...]   (run "npm ci" in bench/ first;
// TOOL is the built spritestrip; N defaults to 1000 and 10000)
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const [tool, ...counts] = process.argv.slice(2);
const sizes = counts.length ? counts.map(Number) : [1000, 10000];
const PAD = 2;
const PAGE = 4096;

// A deterministic stream of numbers, so every run packs the same files.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
// An 8-bit RGBA PNG of w x h pixels.
function png(w, h, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc((w * 4 + 1) * h);
  for (let y = 0; y < h; y++) rgba.copy(raw, y * (w * 4 + 1) + 1, y * w * 4, (y + 1) * w * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", zlib.deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// n files in folders of 100, like frames exported one per file.
function makeFiles(dir, n) {
  const next = random(n);
  const made = [];
  for (let i = 0; i < n; i++) {
    const folder = path.join(dir, `set${String(Math.floor(i / 100)).padStart(3, "0")}`);
    mkdirSync(folder, { recursive: true });
    const file = path.join(folder, `frame_${String(i % 100).padStart(2, "0")}.png`);
    if (made.length > 0 && next() < 0.1) {
      writeFileSync(file, readFileSync(made[Math.floor(next() * made.length)]));
    } else {
      const w = 8 + Math.floor(next() * 89), h = 8 + Math.floor(next() * 89);
      const rgba = Buffer.alloc(w * h * 4);
      // A figure on a transparent margin, with a few colours.
      const mx = Math.floor(next() * w * 0.2), my = Math.floor(next() * h * 0.2);
      const c = [next() * 255, next() * 255, next() * 255].map(Math.floor);
      for (let y = my; y < h - my; y++)
        for (let x = mx; x < w - mx; x++) {
          const o = (y * w + x) * 4;
          rgba[o] = (c[0] + x * 3) & 255;
          rgba[o + 1] = (c[1] + y * 5) & 255;
          rgba[o + 2] = c[2];
          rgba[o + 3] = 255;
        }
      writeFileSync(file, png(w, h, rgba));
    }
    made.push(file);
  }
}

// Runs argv under GNU time: wall seconds and peak resident KiB.
function timed(argv, env = {}) {
  const report = path.join(tmpdir(), `many-files-time-${process.pid}`);
  const start = process.hrtime.bigint();
  execFileSync("/usr/bin/time", ["-o", report, "-f", "%M", ...argv], {
    env: { ...process.env, ...env },
    stdio: "ignore",
  });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const kib = Number(readFileSync(report, "utf8").trim().split("\n").pop());
  rmSync(report, { force: true });
  return { seconds, kib };
}

// The frames' area stored once (by their place on a page) over the pages'.
function fillOfJson(atlasFiles) {
  let area = 0, pages = 0;
  for (const file of atlasFiles) {
    const atlas = JSON.parse(readFileSync(file, "utf8"));
    const seen = new Set();
    for (const f of Object.values(atlas.frames)) {
      const key = `${f.frame.x},${f.frame.y}`;
      if (!seen.has(key)) area += f.frame.w * f.frame.h;
      seen.add(key);
    }
    pages += atlas.meta.size.w * atlas.meta.size.h;
  }
  return area / pages;
}

// The peer's run, in a process of its own: every file read, packed and
// written as pages with their JSON.
const PEER = `
const { packAsync } = require(process.env.PEER_MODULE);
const fs = require("fs"), path = require("path");
const root = process.env.FILES, out = process.env.OUT;
const files = [];
(function walk(d) {
  for (const e of fs.readdirSync(d, { withFileTypes: true }).sort((a, b) => a.name < b.name ? -1 : 1))
    e.isDirectory() ? walk(path.join(d, e.name)) : files.push({ path: path.relative(root, path.join(d, e.name)), contents: fs.readFileSync(path.join(d, e.name)) });
})(root);
packAsync(files, { textureName: "all", width: ${PAGE}, height: ${PAGE}, padding: ${PAD}, allowRotation: false,
  allowTrim: true, detectIdentical: true, exporter: "JsonHash", removeFileExtension: true })
  .then((made) => { for (const f of made) fs.writeFileSync(path.join(out, f.name), f.buffer); });
`;

const peerModule = path.resolve(path.dirname(new URL(import.meta.url).pathname), "node_modules/free-tex-packer-core");
console.log("| files | tool s | tool peak MiB | tool pages | tool fill | peer s | peer peak MiB | peer pages | peer fill | peer / tool time |");
console.log("| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |");
for (const n of sizes) {
  const dir = mkdtempSync(path.join(tmpdir(), "many-files-"));
  const files = path.join(dir, "frames");
  makeFiles(files, n);
  const toolOut = path.join(dir, "tool"), peerOut = path.join(dir, "peer");
  mkdirSync(peerOut);
  const peerScript = path.join(dir, "peer.cjs");
  writeFileSync(peerScript, PEER);
  const tool1 = timed([tool, "--quiet", "--atlas", "all", "--whole", "--trim", "--dedupe", "--layout", "packed",
    "--max-size", `${PAGE}x${PAGE}`, "--pad", String(PAD), "--background", "transparent", "--json", "--out", toolOut, files]);
  const peer1 = timed(["node", peerScript], { PEER_MODULE: peerModule, FILES: files, OUT: peerOut });
  const toolAtlases = readdirSync(toolOut).filter((f) => f.endsWith(".json")).map((f) => path.join(toolOut, f));
  const peerAtlases = readdirSync(peerOut).filter((f) => f.endsWith(".json")).map((f) => path.join(peerOut, f));
  const row = [n, tool1.seconds.toFixed(2), (tool1.kib / 1024).toFixed(1), toolAtlases.length,
    fillOfJson(toolAtlases).toFixed(3), peer1.seconds.toFixed(2), (peer1.kib / 1024).toFixed(1), peerAtlases.length,
    fillOfJson(peerAtlases).toFixed(3), (peer1.seconds / tool1.seconds).toFixed(1)];
  console.log(`| ${row.join(" | ")} |`);
  rmSync(dir, { recursive: true, force: true });
}
