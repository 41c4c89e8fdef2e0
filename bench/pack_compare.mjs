// The packed layout's fill beside four npm packers' (potpack, bin-pack,
// maxrects-packer, free-tex-packer-core's MaxRectsBin), as a Markdown table.
//
// Sets: the sprites "spritestrip --background auto --pad 0" cuts from each
// sheet given, and random sets of 10 to 65,536 sizes. Fill = sum of the
// sprites' areas / the page's area, one page, no rotation, no padding, a
// page side at most 4 times the other. Packers that take a bin size are
// tried on bins of widths from 0.5 to 2 times the square root of the
// sprites' area, each with the least height (searched by halving) at which
// every sprite fits in one bin; the page is the placed sprites' bounding
// box, and the best fill over every bin and rule is the packer's.
// Packers too slow for a set are left out of it ("—"): maxrects-packer
// above 4,096 sprites (it takes half a minute to fill one bin with 4,096,
// and a set tries some 60 bins), free-tex-packer-core above 600, and its
// contact-point rule above 250 (45 s to fill one bin with 575 sprites, and
// a set tries some 140 bins under each rule).
// Sets of the same sizes (a sheet on two backgrounds) are packed once.
//
// With PAGES=WxH it prints pages instead: random sets of 1,000 to 65,536
// sizes (uniform, and long thin ones lying either way) packed onto pages of
// at most W x H, no padding, the pages maxrects-packer needs (the fewer of
// its two rules) against the packed layout's under --max-size, without and
// with --rotate, the bound of the sizes' area, and the times.
//
// Usage: node bench/pack_compare.mjs TOOL BENCH_PACK_SIZES [SHEET...]
//   (run "npm ci" in bench/ first; TOOL is the built spritestrip)
//   NPM_FILLS=FILE keeps the npm packers' fills in FILE, by set, for the
//   next run (they are pinned, so only the tool's column changes).
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import potpack from "potpack";
// The package's "main" is a CommonJS bundle under "type": "module": take its
// ES module bundle.
import { MaxRectsPacker, PACKING_LOGIC } from "./node_modules/maxrects-packer/dist/maxrects-packer.mjs";

const require = createRequire(import.meta.url);
const binPack = require("bin-pack");
const FreeTexBin = require("free-tex-packer-core/packers/MaxRectsBin.js");

const [tool, packSizes, ...sheets] = process.argv.slice(2);

function fillOf(sizes, w, h) {
  if (!(w > 0 && h > 0) || Math.max(w, h) > 4 * Math.min(w, h)) return 0;
  return sizes.reduce((sum, s) => sum + s.w * s.h, 0) / (w * h);
}

// The page the placed rectangles span, or null when two of them overlap
// (maxrects-packer 2.7.4 with "square" overlaps some).
function boundsOf(placed) {
  let w = 0, h = 0;
  for (const r of placed) w = Math.max(w, r.x + r.w), h = Math.max(h, r.y + r.h);
  const taken = new Uint8Array(w * h);
  for (const r of placed)
    for (let y = r.y; y < r.y + r.h; ++y)
      for (let i = y * w + r.x, end = i + r.w; i < end; ++i) {
        if (taken[i]) return null;
        taken[i] = 1;
      }
  return { w, h };
}

// Tries a packer that takes a bin on the bins described above; tryBin(W, H)
// gives the page or null when the sprites do not fit one bin.
function searchBins(sizes, tryBin) {
  const area = sizes.reduce((sum, s) => sum + s.w * s.h, 0);
  const widest = Math.max(...sizes.map((s) => s.w)), tallest = Math.max(...sizes.map((s) => s.h));
  let best = 0;
  const scales = sizes.length > 4000 ? [1, 1.1, 1.25] : [0.5, 0.6, 0.7, 0.8, 0.9, 1, 1.05, 1.1, 1.2, 1.3, 1.5, 1.75, 2];
  for (const scale of scales) {
    const W = Math.max(widest, Math.ceil(Math.sqrt(area) * scale));
    let lo = Math.max(tallest, Math.ceil(area / W)), hi = 4 * W;
    let page = tryBin(W, hi);
    if (!page) continue;
    best = Math.max(best, fillOf(sizes, page.w, page.h));
    for (let step = 0; step < (sizes.length > 4000 ? 4 : 10) && lo < hi; ++step) {
      const mid = Math.floor((lo + hi) / 2);
      page = tryBin(W, mid);
      if (page) hi = mid, best = Math.max(best, fillOf(sizes, page.w, page.h));
      else lo = mid + 1;
    }
  }
  return best;
}

const packers = {
  potpack(sizes) {
    const boxes = sizes.map((s) => ({ w: s.w, h: s.h }));
    potpack(boxes);
    const page = boundsOf(boxes);
    return page ? fillOf(sizes, page.w, page.h) : 0;
  },
  "bin-pack"(sizes) {
    const r = binPack(sizes.map((s) => ({ width: s.w, height: s.h })));
    const page = boundsOf(r.items.map((i) => ({ x: i.x, y: i.y, w: i.width, h: i.height })));
    return page ? fillOf(sizes, page.w, page.h) : 0;
  },
  "maxrects-packer"(sizes) {
    if (sizes.length > 4096) return null;
    let best = 0;
    for (const logic of [PACKING_LOGIC.MAX_AREA, PACKING_LOGIC.MAX_EDGE])
      for (const square of [false, true])
        best = Math.max(best, searchBins(sizes, (W, H) => {
          const packer = new MaxRectsPacker(W, H, 0, { smart: true, pot: false, square, allowRotation: false, logic });
          packer.addArray(sizes.map((s) => ({ width: s.w, height: s.h })));
          if (packer.bins.length !== 1 || packer.bins[0].rects.length !== sizes.length) return null;
          return boundsOf(packer.bins[0].rects.map((r) => ({ x: r.x, y: r.y, w: r.width, h: r.height })));
        }));
    return best;
  },
  "free-tex-packer-core"(sizes) {
    if (sizes.length > 600) return null;
    let best = 0;
    for (const method of Object.values(FreeTexBin.methods))
      if (method !== FreeTexBin.methods.ContactPointRule || sizes.length <= 250) best = Math.max(best, searchBins(sizes, (W, H) => {
        const bin = new FreeTexBin(W, H, false);
        const data = sizes.map((s) => ({ frame: { x: 0, y: 0, w: s.w, h: s.h } }));
        const placed = bin.pack(data.slice(), method);
        if (placed.length !== sizes.length) return null;
        return boundsOf(placed.map((d) => d.frame));
      }));
    return best;
  },
};

function ours(sizes, args = []) {
  const out = execFileSync(packSizes, args, { input: sizes.map((s) => `${s.w} ${s.h}`).join("\n") + "\n" }).toString();
  const [w, h, pages, seconds] = out.trim().split(/\s+/).map(Number);
  return { fill: pages === 1 ? fillOf(sizes, w, h) : 0, seconds };
}

function cutSizes(sheet) {
  const work = mkdtempSync(path.join(tmpdir(), "pack-compare-"));
  try {
    execFileSync(tool, ["--quiet", "--background", "auto", "--pad", "0", "--json", "--out", work, sheet], { stdio: ["ignore", "ignore", "ignore"] });
    const json = readdirSync(work).find((f) => f.endsWith(".json"));
    const atlas = JSON.parse(readFileSync(path.join(work, json), "utf8"));
    return Object.values(atlas.frames).map((f) => ({ w: f.frame.w, h: f.frame.h }));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// Deterministic random sizes (mulberry32).
function randomSizes(count, seed, lo, hi) {
  let a = seed;
  const next = () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return Array.from({ length: count }, () => ({ w: lo + Math.floor(next() * (hi - lo + 1)), h: lo + Math.floor(next() * (hi - lo + 1)) }));
}

if (process.env.PAGES) {
  const [W, H] = process.env.PAGES.split("x").map(Number);
  const thin = (count, seed) => randomSizes(count, seed, 2, 8).map((s, i) => {
    const long = 16 + ((s.w * 37 + s.h * 11 + i) % 113);
    return i % 2 ? { w: long, h: s.h } : { w: s.w, h: long };
  });
  console.log(`| set | sprites | area bound | maxrects-packer | s | packed | s | packed --rotate | s | packed / maxrects-packer |`);
  console.log("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |");
  let worse = 0;
  for (const count of [1000, 4096, 16384, 65536])
    for (const [kind, sizes] of [["uniform 4–48 px", randomSizes(count, count, 4, 48)], ["thin 2–8 × 16–128 px", thin(count, count + 1)]]) {
      const bound = Math.ceil(sizes.reduce((sum, s) => sum + s.w * s.h, 0) / (W * H));
      let theirs = Infinity, start = performance.now();
      for (const logic of [PACKING_LOGIC.MAX_AREA, PACKING_LOGIC.MAX_EDGE]) {
        const packer = new MaxRectsPacker(W, H, 0, { smart: true, pot: false, square: false, allowRotation: false, logic });
        packer.addArray(sizes.map((s) => ({ width: s.w, height: s.h })));
        theirs = Math.min(theirs, packer.bins.length);
      }
      const theirSeconds = (performance.now() - start) / 2000;
      const run = (args) => {
        const out = execFileSync(packSizes, ["--max-size", `${W}x${H}`, ...args], { input: sizes.map((s) => `${s.w} ${s.h}`).join("\n") + "\n" }).toString();
        const [, , pages, seconds] = out.trim().split(/\s+/).map(Number);
        return { pages, seconds };
      };
      const mine = run([]), turned = run(["--rotate"]);
      if (mine.pages > theirs) ++worse;
      console.log(`| ${kind} | ${count} | ${bound} | ${theirs} | ${theirSeconds.toFixed(2)} | ${mine.pages} | ${mine.seconds.toFixed(3)} | ${turned.pages} | ${turned.seconds.toFixed(3)} | ${(mine.pages / theirs).toFixed(3)} |`);
    }
  console.error(`packed needs more pages than maxrects-packer on ${worse} sets`);
  process.exit(0);
}

const sets = sheets.map((sheet) => ({ name: path.basename(sheet, ".png"), sizes: cutSizes(sheet) }));
if (!process.env.NO_RANDOM) for (const [count, lo, hi] of [[10, 8, 128], [30, 8, 128], [100, 4, 64], [300, 4, 64], [1000, 4, 48], [4096, 4, 48], [16384, 4, 48], [65536, 4, 48]])
  sets.push({ name: `random ${count} (${lo}–${hi} px)`, sizes: randomSizes(count, count, lo, hi) });

const names = Object.keys(packers);
const fmt = (f) => (f === null ? "—" : f.toFixed(3));
console.log(`| set | sprites | ${names.join(" | ")} | best npm | packed | packed --rotate | packed s |`);
console.log(`| --- | ---: | ${names.map(() => "---:").join(" | ")} | ---: | ---: | ---: | ---: |`);
let behind = 0;
const cacheFile = process.env.NPM_FILLS;
const cache = cacheFile && existsSync(cacheFile) ? JSON.parse(readFileSync(cacheFile, "utf8")) : {};
for (const set of sets) {
  const key = set.sizes.map((s) => `${s.w}x${s.h}`).join(",");
  cache[key] ??= names.map((n) => packers[n](set.sizes));
  if (cacheFile) writeFileSync(cacheFile, JSON.stringify(cache));
  const fills = cache[key];
  const best = Math.max(...fills.filter((f) => f !== null));
  const mine = ours(set.sizes), turned = ours(set.sizes, ["--rotate"]);
  if (mine.fill + 1e-9 < best) ++behind;
  const mark = mine.fill + 1e-9 < best ? " (behind)" : "";
  console.log(`| ${set.name} | ${set.sizes.length} | ${fills.map(fmt).join(" | ")} | ${best.toFixed(3)} | ${mine.fill.toFixed(3)}${mark} | ${turned.fill.toFixed(3)} | ${mine.seconds.toFixed(3)} |`);
}
console.error(`packed behind the best npm packer on ${behind} of ${sets.length} sets`);
