// The form's options as the tool's command line, which the worker hands to
// the tool's own parser: the ranges and messages are the tool's.

const $ = (id) => document.getElementById(id);

// The text of field id, trimmed: the tool's own parser checks it.
const text = (id) => $(id).value.trim();

// The fields each option takes its value from, to mark when the tool's
// parser refuses the value.
const FIELDS = {
  '--merge': ['merge'], '--grid': ['cell-width', 'cell-height'], '--grid-count': ['columns', 'rows'],
  '--grid-offset': ['offset-x', 'offset-y'], '--grid-gap': ['gap-x', 'gap-y'], '--pad': ['pad'],
  '--extrude': ['extrude'], '--fps': ['fps'], '--animation-names': ['animation-names'], '--background': ['background'],
  '--min-area': ['min-area'], '--tolerance': ['tolerance'], '--alpha-background': ['alpha-background'], '--name': ['name'],
  '--max-width': ['max-width'], '--max-size': ['max-size'], '--pivot': ['pivot'],
};

// Marks the fields of the option a refusal names ("--pad: takes ..."), and
// clears every other mark.
export function markRefused(message) {
  const option = /^(--[a-z-]+)/.exec(message)?.[1];
  for (const element of document.querySelectorAll('#options input')) element.classList.remove('invalid');
  for (const id of FIELDS[option] || []) $(id).classList.add('invalid');
}

export function checkedFormats() {
  return [...document.querySelectorAll('#formats input:checked')].map((box) => box.value);
}

// { args, command } from the form: the tool's options that give the same
// files, for the worker and as a command line to copy.
export function readForm() {
  const mode = $('mode').value;
  const grid = $('grid').value;
  const args = ['--background', text('background')];
  const pair = (a, b) => `${text(a)},${text(b)}`;
  const given = (id) => text(id) !== '' && Number(text(id)) !== 0;
  if (mode === 'exact') {
    args.push('--exact');
  } else if (mode === 'merge') {
    args.push('--merge', text('merge'));
  } else if (mode === 'grid') {
    if (grid === 'auto') {
      args.push('--grid', 'auto');
    } else {
      if (grid === 'size') args.push('--grid', `${text('cell-width')}x${text('cell-height')}`);
      else args.push('--grid-count', `${text('columns')}x${text('rows')}`);
      if (given('offset-x') || given('offset-y')) args.push('--grid-offset', pair('offset-x', 'offset-y'));
      if (given('gap-x') || given('gap-y')) args.push('--grid-gap', pair('gap-x', 'gap-y'));
    }
    if ($('trim').checked) args.push('--trim');
    if ($('keep-empty').checked) args.push('--keep-empty');
  }
  if (mode !== 'grid') {
    if ($('connect-8').checked) args.push('--connect', '8');
    if (given('min-area')) args.push('--min-area', text('min-area'));
  }
  if (given('tolerance')) args.push('--tolerance', text('tolerance'));
  if (text('alpha-background') !== '-1') args.push(`--alpha-background=${text('alpha-background')}`);
  if ($('order').value !== 'reading') args.push('--order', $('order').value);
  if (text('name')) args.push('--name', text('name'));
  if ($('transparent').value !== 'none') args.push($('transparent').value === 'all' ? '--transparent' : '--transparent=outside');
  for (const flag of ['dedupe', 'bleed', 'premultiply', 'split', 'preview']) if ($(flag).checked) args.push(`--${flag}`);
  const layout = $('layout').value;
  if (layout !== 'strip') args.push('--layout', layout);
  if (text('pad') !== '1') args.push('--pad', text('pad'));
  if (given('extrude')) args.push('--extrude', text('extrude'));
  if (given('max-width')) args.push('--max-width', text('max-width'));
  if (text('max-size')) args.push('--max-size', text('max-size'));
  if ($('pot').checked) args.push('--pot');
  if ($('rotate').checked) args.push('--rotate');
  if ($('animations').checked) {
    args.push('--animations', 'rows');
    if (text('animation-names')) args.push('--animation-names', text('animation-names'));
    if (text('fps') !== '10') args.push('--fps', text('fps'));
  }
  for (const format of checkedFormats()) args.push('--format', format);
  if ($('filter').value !== 'nearest') args.push('--filter', $('filter').value);
  if (text('pivot')) args.push('--pivot', text('pivot'));
  const quote = (a) => (/^[\w@%+=:,./#-]+$/.test(a) ? a : `'${a.replace(/'/g, `'\\''`)}'`);
  return { args, command: ['spritestrip', ...args.map(quote)].join(' ') };
}

// Shows only the fields the chosen mode and grid use.
export function showFields() {
  const mode = $('mode').value, grid = $('grid').value;
  const shown = {
    merge: mode === 'merge', grid: mode === 'grid', groups: mode !== 'grid',
    'grid-size': grid === 'size', 'grid-count': grid === 'count', 'grid-manual': grid !== 'auto',
  };
  for (const element of document.querySelectorAll('[data-for]')) element.hidden = !shown[element.dataset.for];
}
