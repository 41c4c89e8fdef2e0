// The page: opening a sheet, the options, the views and the downloads. All
// cutting, packing and encoding happens in the worker; this thread only
// draws and answers the user.
import { readForm, showFields, markRefused } from './settings.js';
import { SheetView, PAGE_GAP } from './sheet_view.js';
import { Player } from './player.js';

const $ = (id) => document.getElementById(id);
const worker = new Worker('worker.js');
worker.onerror = (event) => say(`the page's worker stopped: ${event.message}`);
const view = new SheetView($('viewport'), $('spacer'), $('canvas'));
const player = new Player($('player'), $('player-caption'));

const state = {
  sheet: null,       // { name, width, height, bitmap }
  result: null,      // the worker's last result
  tab: 'sheet',
  runId: 0,
  shownRun: 0,
  pending: null,     // the options waiting for the running run to end
  running: false,
};

function say(text) {
  $('message').textContent = text;
  $('message').hidden = !text;
}

function status(text) {
  $('status').textContent = text;
}

function setProgress(done, total) {
  const bar = $('progress');
  bar.hidden = total === null;
  if (total) bar.value = Math.min(1, done / total);
}

// --- the worker ---

const STAGE_WORDS = { reading: 'reading', cutting: 'cutting', writing: 'writing' };

worker.onmessage = ({ data }) => {
  switch (data.type) {
    case 'formats': return listFormats(data.formats);
    case 'progress':
      setProgress(data.done, data.total);
      // Reading has no measure of its own: the bar only says work goes on.
      if (data.stage === 'reading') $('progress').removeAttribute('value');
      status(`${STAGE_WORDS[data.stage]} ${Math.floor((100 * data.done) / Math.max(1, data.total))}%`);
      return;
    case 'opened': return opened(data);
    case 'result': return showResult(data);
    case 'colour':
      if (data.colour) setBackground(data.colour);
      return;
    case 'error': return failed(data);
  }
};

function failed(data) {
  setProgress(0, null);
  status('');
  if (data.request !== 'open' && data.request !== 'run') {
    say(data.message);
    return;
  }
  if (data.request === 'open') {
    say(`"${data.name || state.opening}": ${data.message}`);
    document.body.dataset.state = state.sheet ? 'ready' : 'empty';
    return;
  }
  if (data.request === 'run') {
    state.running = false;
    state.result = null;
    $('download').disabled = true;
    say(`"${state.sheet.name}": ${data.message}`);
    markRefused(data.message);
    document.body.dataset.state = 'refused';
    document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
    runPending();
  }
}

// --- opening ---

async function openFile(file) {
  if (!file) return;
  say('');
  player.stop();
  state.opening = file.name;
  document.body.dataset.state = 'opening';
  $('sheet-name').textContent = file.name;
  const bytes = await file.arrayBuffer();
  worker.postMessage({ type: 'open', name: file.name, bytes }, [bytes]);
}

function opened(data) {
  if (state.sheet) state.sheet.bitmap.close();
  state.sheet = { name: data.name, width: data.width, height: data.height, bitmap: data.bitmap };
  state.result = null;
  $('drop-hint').hidden = true;
  $('sheet-name').textContent = `${data.name} (${data.width} × ${data.height})`;
  selectTab('sheet', false);
  requestRun();
}

$('file').addEventListener('change', (event) => {
  openFile(event.target.files[0]);
  // The same file chosen again is read again.
  event.target.value = '';
});
window.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
window.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  openFile(event.dataTransfer.files[0]);
});

// --- options ---

function listFormats(formats) {
  $('formats').replaceChildren(...formats.map((f) => {
    const label = document.createElement('label');
    label.className = 'check';
    label.title = `NAME_result${f.ending}: ${f.readers}`;
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.value = f.name;
    box.id = `format-${f.name}`;
    label.append(box, ` ${f.name}`);
    return label;
  }));
}

function setBackground(colour) {
  $('background').value = colour;
  requestRun();
}

$('background-auto').addEventListener('click', () => setBackground('auto'));
view.onPick = (x, y) => {
  if (state.tab === 'sheet') worker.postMessage({ type: 'colour', x, y });
};
let typing = 0;
$('options').addEventListener('input', (event) => {
  showFields();
  // Typed values are taken once the typing pauses.
  clearTimeout(typing);
  typing = setTimeout(requestRun, event.target.matches('input[type=number], input:not([type])') ? 350 : 0);
});
$('options').addEventListener('submit', (event) => event.preventDefault());

function requestRun() {
  const form = readForm();
  $('command').textContent = form.command;
  if (!state.sheet) return;
  say('');
  state.pending = form.args;
  runPending();
}

function runPending() {
  if (state.running || !state.pending) return;
  state.running = true;
  const args = state.pending;
  state.pending = null;
  document.body.dataset.state = 'running';
  worker.postMessage({ type: 'run', id: ++state.runId, args });
}

// --- results ---

function showResult(data) {
  state.running = false;
  markRefused('');
  setProgress(0, null);
  if (state.result) for (const page of state.result.pages) page.bitmap.close();
  state.result = data;
  document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
  const colour = data.background;
  $('swatch').style.setProperty('--swatch', colour.length === 7 ? colour : `#${colour.slice(1)}`);
  $('background-found').textContent = `background ${colour}` + (data.gridLine ? `; ${data.gridLine}` : '') +
    (data.droppedLine ? `; ${data.droppedLine}` : '');
  $('frame-count').textContent = `(${data.frames.length})`;
  const pages = data.pages.length;
  status(data.frames.length ? `${data.frames.length} frames on ${pages} ${pages === 1 ? 'page' : 'pages'}` : 'no sprites; nothing to download');
  $('download').disabled = !data.download;
  $('download').title = data.download ? data.files.map((f) => f.name).join('\n') : '';
  listFrames(data);
  listAnimations(data);
  showView(true);
  document.body.dataset.state = 'done';
  runPending();
}

function frameBoxes(result, where) {
  return result.frames.map((f, i) => {
    const r = f[where];
    return { ...r, y: r.y + (where === 'frame' ? pageTop(f.page) : 0), label: String(i), title: `${i}: ${f.name} (${r.w} × ${r.h})` };
  });
}

function pageTop(page) {
  let top = 0;
  for (let p = 0; p < page; p++) top += state.result.pages[p].height + PAGE_GAP;
  return top;
}

function showView(keepZoom) {
  if (!state.sheet) return;
  if (state.tab === 'sheet' || !state.result || !state.result.pages.length) {
    view.show({ width: state.sheet.width, height: state.sheet.height, images: [{ bitmap: state.sheet.bitmap, x: 0, y: 0 }],
      boxes: state.result ? frameBoxes(state.result, 'sheet') : [] }, keepZoom);
  } else {
    const pages = state.result.pages;
    view.show({
      width: Math.max(...pages.map((p) => p.width)),
      height: pageTop(pages.length - 1) + pages[pages.length - 1].height,
      images: pages.map((p, i) => ({ bitmap: p.bitmap, x: 0, y: pageTop(i) })),
      boxes: frameBoxes(state.result, 'frame'),
    }, keepZoom);
  }
}

function selectTab(tab, keepZoom = true) {
  state.tab = tab;
  for (const button of document.querySelectorAll('[data-view]')) button.setAttribute('aria-selected', String(button.dataset.view === tab));
  $('canvas').style.cursor = tab === 'sheet' ? 'crosshair' : 'default';
  showView(keepZoom && state.tab === tab);
  if (!keepZoom) view.fit();
}

for (const button of document.querySelectorAll('[data-view]')) button.addEventListener('click', () => selectTab(button.dataset.view, false));
$('zoom-in').addEventListener('click', () => view.step(1));
$('zoom-out').addEventListener('click', () => view.step(-1));
$('zoom-fit').addEventListener('click', () => view.fit());
view.onZoom = (zoom) => { $('zoom-level').textContent = `${Math.round(zoom * 100)}%`; };

function listFrames(result) {
  $('frames-list').replaceChildren(...result.frames.slice(0, 5000).map((f, i) => {
    const item = document.createElement('li');
    item.dataset.index = i;
    const number = document.createElement('span');
    number.className = 'number';
    number.textContent = i;
    const name = document.createElement('span');
    name.textContent = f.name;
    const size = document.createElement('span');
    size.className = 'size';
    size.textContent = `${f.sheet.w}×${f.sheet.h}`;
    item.append(number, name, size);
    item.addEventListener('click', () => {
      for (const other of document.querySelectorAll('#frames-list li.selected')) other.classList.remove('selected');
      item.classList.add('selected');
      view.select(i);
    });
    return item;
  }));
}

// Without animations asked for, the whole sheet plays as one, in frame order.
function listAnimations(result) {
  const animations = result.animations.length ? result.animations
    : result.frames.length ? [{ name: '(all frames)', frames: result.frames.map((_, i) => i) }] : [];
  const fps = result.fps || 10;
  $('animations-list').replaceChildren(...animations.map((a) => {
    const item = document.createElement('li');
    const label = document.createElement('span');
    label.textContent = `${a.name} (${a.frames.length})`;
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'play';
    button.dataset.animation = a.name;
    button.addEventListener('click', () => {
      const playing = player.name === a.name;
      for (const other of document.querySelectorAll('#animations-list li')) other.classList.remove('playing');
      for (const other of document.querySelectorAll('#animations-list button')) other.textContent = 'play';
      if (playing) return player.stop();
      item.classList.add('playing');
      button.textContent = 'stop';
      player.play(a.name, state.sheet.bitmap, a.frames.map((i) => result.frames[i].sheet), fps);
    });
    item.append(label, button);
    return item;
  }));
  const replay = player.name && animations.find((a) => a.name === player.name);
  player.stop();
  if (replay) [...document.querySelectorAll('#animations-list button')].find((b) => b.dataset.animation === replay.name).click();
}

// --- downloads ---

$('download').addEventListener('click', () => {
  const file = state.result && state.result.download;
  if (!file) return;
  const type = file.name.endsWith('.png') ? 'image/png' : 'application/octet-stream';
  const url = URL.createObjectURL(new Blob([file.bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = file.name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
});

showFields();
$('command').textContent = readForm().command;
document.body.dataset.state = 'empty';
worker.postMessage({ type: 'formats' });
