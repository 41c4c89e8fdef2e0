// Plays one animation: its frames, cut from the sheet, one after another
// at the animation's speed, scaled to fill the player with whole pixels.

export class Player {
  constructor(canvas, caption) {
    this.canvas = canvas;
    this.caption = caption;
    this.timer = 0;
    this.step = 0;
    this.name = '';
  }

  stop() {
    clearInterval(this.timer);
    this.timer = 0;
    this.name = '';
    this.canvas.dataset.step = '';
    this.canvas.getContext('2d').clearRect(0, 0, this.canvas.width, this.canvas.height);
    this.caption.textContent = '';
  }

  // rects: the frames' places on bitmap, in the order they play.
  play(name, bitmap, rects, fps) {
    this.stop();
    if (!rects.length) return;
    this.name = name;
    this.step = 0;
    const w = Math.max(...rects.map((r) => r.w)), h = Math.max(...rects.map((r) => r.h));
    const scale = Math.max(1, Math.floor(Math.min(this.canvas.width / w, this.canvas.height / h)));
    const show = () => {
      const r = rects[this.step % rects.length];
      const c = this.canvas.getContext('2d');
      c.imageSmoothingEnabled = scale * Math.max(w, h) < this.canvas.width / 2;
      c.clearRect(0, 0, this.canvas.width, this.canvas.height);
      // Frames stand on one baseline, centred, as they line up in a game.
      const x = Math.floor((this.canvas.width - r.w * scale) / 2), y = Math.floor((this.canvas.height + h * scale) / 2 - r.h * scale);
      c.drawImage(bitmap, r.x, r.y, r.w, r.h, x, y, r.w * scale, r.h * scale);
      this.canvas.dataset.step = String(this.step % rects.length);
      this.caption.textContent = `${name}: frame ${(this.step % rects.length) + 1} of ${rects.length} at ${fps} fps`;
      this.step++;
    };
    show();
    this.timer = setInterval(show, 1000 / fps);
  }
}
