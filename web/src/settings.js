// The form's options as the worker's settings and as the command line that
// gives the same files, and the check of every value against the ranges
// the tool takes.

const $ = (id) => document.getElementById(id);

// [id, least, most]: the number fields and the ranges the tool takes.
const RANGES = [
  ['merge', 0, 65535], ['cell-width', 1, 2 ** 30], ['cell-height', 1, 2 ** 30], ['columns', 1, 2 ** 30], ['rows', 1, 2 ** 30],
  ['offset-x', 0, 2 ** 30], ['offset-y', 0, 2 ** 30], ['gap-x', 0, 2 ** 30], ['gap-y', 0, 2 ** 30],
  ['pad', 0, 65535], ['extrude', 0, 65535], ['fps', 1, 1000],
];

// The number in field id, or null when it is not a whole number in range.
function whole(id) {
  const range = RANGES.find((r) => r[0] === id);
  const text = $(id).value.trim();
  const value = /^\d+$/.test(text) ? Number(text) : NaN;
  const ok = Number.isInteger(value) && value >= range[1] && value <= range[2];
  $(id).classList.toggle('invalid', !ok);
  return ok ? value : null;
}

export function checkedFormats() {
  return [...document.querySelectorAll('#formats input:checked')].map((box) => box.value);
}

// { settings, command } from the form, or { error } naming the first field
// whose value the tool would refuse.
export function readForm() {
  const mode = $('mode').value;
  const grid = $('grid').value;
  const args = ['--background', $('background').value.trim()];
  const settings = { background: $('background').value.trim(), layout: $('layout').value };
  const need = [];
  const number = (id, label) => {
    const v = whole(id);
    if (v === null) need.push(label);
    return v;
  };
  if (mode === 'exact') {
    settings.exact = true;
    args.push('--exact');
  } else if (mode === 'merge') {
    settings.merge = number('merge', 'merge distance');
    args.push('--merge', String(settings.merge));
  } else if (mode === 'grid') {
    settings.grid = grid;
    if (grid === 'auto') {
      args.push('--grid', 'auto');
    } else {
      if (grid === 'size') {
        settings.cellWidth = number('cell-width', 'cell width');
        settings.cellHeight = number('cell-height', 'cell height');
        args.push('--grid', `${settings.cellWidth}x${settings.cellHeight}`);
      } else {
        settings.columns = number('columns', 'columns');
        settings.rows = number('rows', 'rows');
        args.push('--grid-count', `${settings.columns}x${settings.rows}`);
      }
      settings.offsetX = number('offset-x', 'offset');
      settings.offsetY = number('offset-y', 'offset');
      settings.gapX = number('gap-x', 'gap');
      settings.gapY = number('gap-y', 'gap');
      if (settings.offsetX || settings.offsetY) args.push('--grid-offset', `${settings.offsetX},${settings.offsetY}`);
      if (settings.gapX || settings.gapY) args.push('--grid-gap', `${settings.gapX},${settings.gapY}`);
    }
    settings.trim = $('trim').checked;
    settings.keepEmpty = $('keep-empty').checked;
    if (settings.trim) args.push('--trim');
    if (settings.keepEmpty) args.push('--keep-empty');
  }
  if (settings.layout !== 'strip') args.push('--layout', settings.layout);
  settings.pad = number('pad', 'padding');
  settings.extrude = number('extrude', 'extrusion');
  if (settings.pad !== 1) args.push('--pad', String(settings.pad));
  if (settings.extrude) args.push('--extrude', String(settings.extrude));
  settings.animations = $('animations').checked;
  settings.fps = number('fps', 'frames a second');
  const names = $('animation-names').value.trim();
  settings.animationNames = settings.animations && names ? names.split(',') : [];
  if (settings.animations) {
    args.push('--animations', 'rows');
    if (names) args.push('--animation-names', names);
    if (settings.fps !== 10) args.push('--fps', String(settings.fps));
  }
  settings.formats = checkedFormats();
  for (const format of settings.formats) args.push('--format', format);
  const list = settings.animationNames;
  if (list.some((n, i) => !n || /[/\\]/.test(n) || list.indexOf(n) !== i)) need.push('animation names');
  if (need.length)
    return { error: need[0] === 'animation names' ? 'animation names: names joined by commas, each once, without "/" or "\\"'
      : `${need[0]}: not a whole number the tool takes` };
  const quote = (a) => (/^[\w@%+=:,./#-]+$/.test(a) ? a : `'${a.replace(/'/g, `'\\''`)}'`);
  return { settings, command: ['spritestrip', ...args.map(quote)].join(' ') };
}

// Shows only the fields the chosen mode and grid use.
export function showFields() {
  const mode = $('mode').value, grid = $('grid').value;
  const shown = {
    merge: mode === 'merge', grid: mode === 'grid',
    'grid-size': grid === 'size', 'grid-count': grid === 'count', 'grid-manual': grid !== 'auto',
  };
  for (const element of document.querySelectorAll('[data-for]')) element.hidden = !shown[element.dataset.for];
}
