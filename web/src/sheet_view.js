// The zoomable view of the sheet (or the result pages) with every frame's
// box outlined and numbered. Only the part in view is drawn, on a canvas
// the size of the viewport, so a sheet of any size scrolls smoothly and the
// numbers keep one legible size at every zoom.

const ZOOMS = [0.05, 0.1, 0.125, 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32];
const LABEL_FONT = '11px ui-monospace, monospace';
const BOX_COLOUR = '#ffdd33';
const SELECTED_COLOUR = '#4fb3ff';
// Pages of the result lie one under the other, this far apart.
export const PAGE_GAP = 16;

export class SheetView {
  constructor(viewport, spacer, canvas) {
    this.viewport = viewport;
    this.spacer = spacer;
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.scene = null;
    this.zoom = 1;
    this.selected = -1;
    this.onPick = null;
    this.onZoom = null;
    viewport.addEventListener('scroll', () => this.draw());
    new ResizeObserver(() => this.draw()).observe(viewport);
    viewport.addEventListener('wheel', (event) => {
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      this.step(event.deltaY < 0 ? 1 : -1, event.offsetX, event.offsetY);
    }, { passive: false });
    canvas.addEventListener('click', (event) => {
      if (!this.scene || !this.onPick) return;
      const [x, y] = this.sceneAt(event.offsetX, event.offsetY);
      if (x >= 0 && y >= 0 && x < this.scene.width && y < this.scene.height) this.onPick(x, y);
    });
    canvas.addEventListener('mousemove', (event) => {
      const index = this.boxAt(...this.sceneAt(event.offsetX, event.offsetY));
      canvas.title = index < 0 ? '' : this.scene.boxes[index].title;
    });
  }

  sceneAt(screenX, screenY) {
    return [Math.floor((screenX + this.viewport.scrollLeft) / this.zoom), Math.floor((screenY + this.viewport.scrollTop) / this.zoom)];
  }

  boxAt(x, y) {
    if (!this.scene) return -1;
    return this.scene.boxes.findIndex((b) => x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h);
  }

  // scene: { width, height, images: [{ bitmap, x, y }], boxes: [{ x, y, w, h, label, title }] }
  show(scene, keepZoom) {
    this.scene = scene;
    if (!keepZoom) this.fit();
    else this.layout();
  }

  setBoxes(boxes) {
    if (!this.scene) return;
    this.scene.boxes = boxes;
    this.draw();
  }

  fit() {
    if (!this.scene) return;
    const room = Math.min((this.viewport.clientWidth - 8) / this.scene.width, (this.viewport.clientHeight - 8) / this.scene.height);
    this.zoom = Math.max(ZOOMS[0], Math.min(8, room));
    this.layout();
  }

  // One zoom step in (+1) or out (-1), keeping the point at (atX, atY) of
  // the viewport where it is.
  step(direction, atX = this.viewport.clientWidth / 2, atY = this.viewport.clientHeight / 2) {
    const next = direction > 0 ? ZOOMS.find((z) => z > this.zoom * 1.001) : [...ZOOMS].reverse().find((z) => z < this.zoom / 1.001);
    if (!next) return;
    const sx = (atX + this.viewport.scrollLeft) / this.zoom, sy = (atY + this.viewport.scrollTop) / this.zoom;
    this.zoom = next;
    this.layout();
    this.viewport.scrollLeft = sx * next - atX;
    this.viewport.scrollTop = sy * next - atY;
    this.draw();
  }

  // Scrolls the box of frame index into view and marks it.
  select(index) {
    this.selected = index;
    const box = this.scene && this.scene.boxes[index];
    if (box) {
      const v = this.viewport;
      const left = box.x * this.zoom, top = box.y * this.zoom;
      if (left < v.scrollLeft || left + box.w * this.zoom > v.scrollLeft + v.clientWidth) v.scrollLeft = left - v.clientWidth / 3;
      if (top < v.scrollTop || top + box.h * this.zoom > v.scrollTop + v.clientHeight) v.scrollTop = top - v.clientHeight / 3;
    }
    this.draw();
  }

  layout() {
    if (this.scene) {
      this.spacer.style.width = `${Math.ceil(this.scene.width * this.zoom)}px`;
      this.spacer.style.height = `${Math.ceil(this.scene.height * this.zoom)}px`;
    }
    if (this.onZoom) this.onZoom(this.zoom);
    this.draw();
  }

  draw() {
    const { viewport, canvas, context: c, zoom } = this;
    const ratio = window.devicePixelRatio || 1;
    const width = viewport.clientWidth, height = viewport.clientHeight;
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
      canvas.style.width = `${width}px`;
      canvas.style.height = `${height}px`;
      // The sticky canvas must not widen what scrolls.
      canvas.style.marginBottom = `${-height}px`;
    }
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.clearRect(0, 0, canvas.width, canvas.height);
    if (!this.scene) return;
    const left = viewport.scrollLeft, top = viewport.scrollTop;
    c.imageSmoothingEnabled = zoom < 1;
    c.setTransform(zoom * ratio, 0, 0, zoom * ratio, -left * ratio, -top * ratio);
    for (const image of this.scene.images) c.drawImage(image.bitmap, image.x, image.y);
    c.setTransform(ratio, 0, 0, ratio, 0, 0);
    c.font = LABEL_FONT;
    c.textBaseline = 'top';
    const boxes = this.scene.boxes;
    // Boxes first, then every label over them, so no outline crosses a number.
    const inView = [];
    c.lineWidth = 1;
    c.strokeStyle = BOX_COLOUR;
    c.beginPath();
    for (let i = 0; i < boxes.length; i++) {
      const b = boxes[i];
      const x = b.x * zoom - left, y = b.y * zoom - top, w = b.w * zoom, h = b.h * zoom;
      if (x > width || y > height || x + w < 0 || y + h < 0) continue;
      c.rect(Math.round(x) + 0.5, Math.round(y) + 0.5, Math.max(1, Math.round(w) - 1), Math.max(1, Math.round(h) - 1));
      inView.push([i, x, y, w, h]);
    }
    c.stroke();
    let lastRight = -Infinity, lastY = NaN;
    for (const [i, x, y, w, h] of inView) {
      const label = boxes[i].label;
      const textWidth = c.measureText(label).width + 4;
      // A number wider than its box would cover its neighbours' numbers:
      // it shows once the view is zoomed in (or in the box's tooltip).
      if (textWidth > Math.max(w, 14) || h < 8) continue;
      const lx = Math.max(x, 0), ly = Math.max(y, 0);
      if (Math.abs(ly - lastY) < 13 && lx < lastRight) continue;
      c.fillStyle = 'rgba(0, 0, 0, 0.72)';
      c.fillRect(lx, ly, textWidth, 13);
      c.fillStyle = BOX_COLOUR;
      c.fillText(label, lx + 2, ly + 1);
      lastRight = lx + textWidth;
      lastY = ly;
    }
    const chosen = boxes[this.selected];
    if (chosen) {
      c.lineWidth = 2;
      c.strokeStyle = SELECTED_COLOUR;
      c.strokeRect(chosen.x * zoom - left, chosen.y * zoom - top, chosen.w * zoom, chosen.h * zoom);
    }
  }
}
