// Reading a sheet in the worker, with the pixels the command line gets:
// the decoders are asked in the tool's order (TGA, PNG, JPEG, BMP, GIF,
// WebP). TGA and BMP go through the tool's own decoders in the module; PNG
// through fast-png, its samples widened exactly as the tool's libpng
// settings widen them; JPEG, GIF and WebP through the browser's decoders,
// read back without premultiplied alpha.
import { decode as decodePngFile } from 'fast-png';

// The most pixels a sheet may have and the widest PNG side, as the tool.
export const MAX_IMAGE_PIXELS = 2 ** 28;
const PNG_MAX_SIDE = 1000000;

export class SheetRefused extends Error {}

const NOT_AN_IMAGE = 'not an image, or damaged';

function tooLarge(width, height) {
  return new SheetRefused(`${width} x ${height} pixels, more than the ${MAX_IMAGE_PIXELS} this tool takes`);
}

function startsWith(bytes, signature, at = 0) {
  return signature.every((b, i) => bytes[at + i] === b);
}
const ascii = (text) => [...text].map((c) => c.charCodeAt(0));

export const kindOf = (bytes) =>
  startsWith(bytes, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]) ? 'png'
  : startsWith(bytes, [0xff, 0xd8, 0xff]) ? 'jpeg'
  : startsWith(bytes, ascii('BM')) ? 'bmp'
  : startsWith(bytes, ascii('GIF87a')) || startsWith(bytes, ascii('GIF89a')) ? 'gif'
  : startsWith(bytes, ascii('RIFF')) && startsWith(bytes, ascii('WEBP'), 8) ? 'webp'
  : 'other';

// A TGA or BMP file through the module's decoders: true when taken.
function decodeOwn(core, bytes, bmp) {
  const at = core._malloc(bytes.length);
  if (!at) throw new SheetRefused('not enough memory to decode it');
  try {
    core.HEAPU8.set(bytes, at);
    const answer = core.decodeOwn(at, bytes.length, bmp);
    if (answer && answer.error) throw new SheetRefused(answer.error);
    return answer !== null;
  } finally {
    core._free(at);
  }
}

function setSheet(core, rgba, width, height) {
  const at = core._malloc(rgba.length);
  if (!at) throw new SheetRefused('not enough memory to decode it');
  try {
    core.HEAPU8.set(rgba, at);
    const answer = core.setSheet(at, width, height, 6);
    if (answer.error) throw new SheetRefused(answer.error);
  } finally {
    core._free(at);
  }
}

// The samples of one row of a PNG of under 8 bits, one a byte.
function unpackRow(data, rowStart, count, depth) {
  const out = new Uint8Array(count);
  const perByte = 8 / depth, mask = (1 << depth) - 1;
  for (let i = 0; i < count; i++) {
    const byte = data[rowStart + Math.floor(i / perByte)];
    out[i] = (byte >> (8 - depth * (1 + (i % perByte)))) & mask;
  }
  return out;
}

// PNG samples to RGBA, as the tool reads them: palette to colours (with
// their tRNS alpha), grey below 8 bits scaled to 0-255, a tRNS colour to
// transparent, 16-bit samples cut to their high byte; no gamma.
export function pngToRgba(png) {
  const { width, height, depth, channels, data, palette } = png;
  const key = png.transparency; // the transparent grey or RGB, at the file's depth
  const rgba = new Uint8Array(width * height * 4);
  const rowSamples = width * channels;
  const rowBytes = depth === 16 ? rowSamples : Math.ceil((rowSamples * depth) / 8);
  const scale = palette || depth >= 8 ? 1 : 255 / ((1 << depth) - 1);
  for (let y = 0; y < height; y++) {
    const row = depth < 8 ? unpackRow(data, y * rowBytes, rowSamples, depth) : data.subarray(y * rowSamples, (y + 1) * rowSamples);
    for (let x = 0; x < width; x++) {
      const s = x * channels, o = (y * width + x) * 4;
      const high = (v) => (depth === 16 ? v >> 8 : v * scale);
      if (palette) {
        const entry = palette[row[s]] || [0, 0, 0];
        rgba[o] = entry[0]; rgba[o + 1] = entry[1]; rgba[o + 2] = entry[2];
        rgba[o + 3] = entry.length > 3 ? entry[3] : 255;
      } else if (channels === 1 || channels === 2) {
        const g = high(row[s]);
        rgba[o] = rgba[o + 1] = rgba[o + 2] = g;
        rgba[o + 3] = channels === 2 ? high(row[s + 1]) : key && key.length > 0 && row[s] === key[0] ? 0 : 255;
      } else {
        rgba[o] = high(row[s]); rgba[o + 1] = high(row[s + 1]); rgba[o + 2] = high(row[s + 2]);
        rgba[o + 3] = channels === 4 ? high(row[s + 3])
          : key && key.length >= 3 && row[s] === key[0] && row[s + 1] === key[1] && row[s + 2] === key[2] ? 0 : 255;
      }
    }
  }
  return rgba;
}

function pngSize(bytes) {
  if (bytes.length < 24 || !startsWith(bytes, ascii('IHDR'), 12)) throw new SheetRefused(NOT_AN_IMAGE);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return [view.getUint32(16), view.getUint32(20)];
}

function decodePng(core, bytes) {
  // The header's size is checked before anything is allocated for it.
  const [width, height] = pngSize(bytes);
  if (width === 0 || height === 0 || width > PNG_MAX_SIDE || height > PNG_MAX_SIDE) throw new SheetRefused(NOT_AN_IMAGE);
  if (width * height > MAX_IMAGE_PIXELS) throw tooLarge(width, height);
  let png;
  try {
    png = decodePngFile(bytes, { checkCrc: true });
  } catch {
    throw new SheetRefused(NOT_AN_IMAGE);
  }
  const samples = png.width * png.height * png.channels;
  if (!png.data || (png.depth >= 8 && png.data.length < samples)) throw new SheetRefused(NOT_AN_IMAGE);
  setSheet(core, pngToRgba(png), png.width, png.height);
}

// Pixels of a decoded bitmap read back through WebGL, which keeps each
// colour as stored; a 2D canvas would premultiply it.
// Without WebGL: a 2D canvas, exact for opaque pixels (JPEG's all are).
function opaquePixels(bitmap) {
  const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
  context.drawImage(bitmap, 0, 0);
  return new Uint8Array(context.getImageData(0, 0, bitmap.width, bitmap.height).data.buffer);
}

function unpremultipliedPixels(bitmap) {
  const { width, height } = bitmap;
  const canvas = new OffscreenCanvas(width, height);
  const gl = canvas.getContext('webgl2', { premultipliedAlpha: false, antialias: false });
  if (!gl) return opaquePixels(bitmap);
  const texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
  const framebuffer = gl.createFramebuffer();
  gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
  const pixels = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  gl.deleteFramebuffer(framebuffer);
  gl.deleteTexture(texture);
  return pixels;
}

async function decodeByBrowser(core, bytes) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  } catch {
    throw new SheetRefused(NOT_AN_IMAGE);
  }
  if (bitmap.width * bitmap.height > MAX_IMAGE_PIXELS) throw tooLarge(bitmap.width, bitmap.height);
  const { width, height } = bitmap;
  const pixels = unpremultipliedPixels(bitmap);
  bitmap.close();
  setSheet(core, pixels, width, height);
}

// Reads bytes into the module's sheet; raises SheetRefused with the tool's
// words for a file it would not take.
export async function decodeSheet(core, bytes) {
  if (decodeOwn(core, bytes, false)) return;
  switch (kindOf(bytes)) {
    case 'png': return decodePng(core, bytes);
    case 'bmp':
      if (decodeOwn(core, bytes, true)) return;
      break;
    case 'jpeg': case 'gif': case 'webp':
      return decodeByBrowser(core, bytes);
  }
  throw new SheetRefused(NOT_AN_IMAGE);
}
