// The panel on the page: the module's editor drawn into RGBA pixels, put on
// a canvas of the panel's pixel size shown at that size divided by the
// device pixel ratio (so 200 % is sharp on a 2x screen), its popups as
// canvases of their own over the page, and the page's pointer and wheel
// input handed to the kit in window pixels.
import { cString } from './synth.js';

// The kit's button and modifier flags (gui/GuiTypes.h).
const kLButton = 1, kMButton = 2, kRButton = 4, kShift = 8, kControl = 16, kAlt = 32, kDoubleClick = 64;
const kButtonOfPointer = [kLButton, kMButton, kRButton];
const kIdleMillis = 30;
const kSettingsKey = 'tarvik-panel-settings';

// Hands the panel bitmaps (assets.js fetchPanelBitmaps) to the module.
function giveBitmaps(exports, bitmaps) {
  for (const { id, width, height, unitWidth, unitHeight, rgb } of bitmaps) {
    const at = exports.tarvik_panel_add_bitmap(id, width, height, unitWidth, unitHeight);
    if (!at) throw new Error(`panel bitmap ${id} was refused`);
    new Uint8Array(exports.memory.buffer, at, rgb.length).set(rgb);
  }
}

function buttonsOf(e, pressed) {
  let flags = 0;
  if (pressed) flags |= kButtonOfPointer[e.button] ?? 0;
  else if (e.buttons & 1) flags |= kLButton;
  if (e.buttons & 2) flags |= kRButton;
  if (e.buttons & 4) flags |= kMButton;
  if (e.shiftKey) flags |= kShift;
  if (e.ctrlKey || e.metaKey) flags |= kControl;
  if (e.altKey) flags |= kAlt;
  if (pressed && e.detail >= 2) flags |= kDoubleClick;
  return flags;
}

export class Panel {
  // synth: the page's instance (synth.js); onOutgoing(kind, index, value)
  // hears what the panel did: 'note' (note, velocity) and 'parameter'
  // (store index, value), and onProgram(program) a program it chose.
  constructor(synth, canvas, { onOutgoing, onProgram, onChange }) {
    this.exports = synth.exports;
    this.synth = synth;
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.onOutgoing = onOutgoing;
    this.onProgram = onProgram;
    this.onChange = onChange;
    this.program = synth.program();
    this.popups = [];
    this.popupGeneration = -1;
    this.wheelRest = 0;  // notches turned, not yet whole
    this.image = null;
  }

  // bitmaps: the panel bitmaps (assets.js).
  open(bitmaps) {
    const e = this.exports;
    giveBitmaps(e, bitmaps);
    const ratio = devicePixelRatio || 1;
    e.tarvik_panel_set_desktop(Math.round(ratio * 100), Math.round(screen.availWidth * ratio),
      Math.round(screen.availHeight * ratio));
    let settings = null;
    try { settings = localStorage.getItem(kSettingsKey); } catch { /* no storage: the default zoom */ }
    if (settings) {
      const bytes = new TextEncoder().encode(settings);
      const at = e.tarvik_file_buffer(bytes.length);
      if (at) {
        new Uint8Array(e.memory.buffer, at, bytes.length).set(bytes);
        e.tarvik_panel_set_settings(bytes.length);
      }
    }
    if (!e.tarvik_panel_open()) throw new Error('the panel cannot open');
    this.settings = cString(e.memory, e.tarvik_panel_settings());
    this.listen();
    this.update();
    setInterval(() => this.update(), kIdleMillis);
  }

  // A program the sound instance already has (from MIDI): not sent again.
  knowProgram() { this.program = this.synth.program(); }

  // Window pixel of a pointer event (anywhere on the page).
  pixelOf(e) {
    const r = this.canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * (this.canvas.width / r.width)),
      Math.floor((e.clientY - r.top) * (this.canvas.height / r.height))];
  }

  mouse(kind, e, pressed) {
    const [x, y] = this.pixelOf(e);
    this.exports.tarvik_panel_mouse(kind, x, y, buttonsOf(e, pressed));
    this.update();
  }

  listen() {
    const c = this.canvas;
    const popupOpen = () => this.exports.tarvik_panel_popup_levels() > 0;
    c.addEventListener('pointerdown', (e) => {
      if (popupOpen()) return;  // the document's handler below serves popups
      e.preventDefault();
      c.focus();
      c.setPointerCapture(e.pointerId);
      this.mouse(0, e, true);
    });
    c.addEventListener('pointermove', (e) => { if (!popupOpen()) this.mouse(1, e, false); });
    c.addEventListener('pointerup', (e) => { if (!popupOpen()) this.mouse(2, e, true); });
    c.addEventListener('pointercancel', (e) => { if (!popupOpen()) this.mouse(2, e, true); });
    c.addEventListener('contextmenu', (e) => e.preventDefault());
    c.addEventListener('wheel', (e) => {
      e.preventDefault();
      const [x, y] = this.pixelOf(e);
      // Whole notches, as the desktop backends give them; a touchpad's small steps add up to one.
      const notches = e.deltaMode === 1 ? e.deltaY / 3 : e.deltaMode === 2 ? e.deltaY * 10 : e.deltaY / 100;
      this.wheelRest -= notches;
      const whole = Math.trunc(this.wheelRest);
      if (whole === 0) return;
      this.wheelRest -= whole;
      this.exports.tarvik_panel_wheel(x, y, whole, buttonsOf(e, false));
      this.update();
    }, { passive: false });
    // An open popup takes every press and move on the page, as a window grab would.
    document.addEventListener('pointerdown', (e) => {
      if (!popupOpen()) return;
      e.preventDefault();
      e.stopPropagation();  // the press that closes a popup reaches nothing under it
      this.mouse(0, e, true);
    }, { capture: true });
    document.addEventListener('pointermove', (e) => { if (popupOpen()) this.mouse(1, e, false); });
    document.addEventListener('contextmenu', (e) => { if (popupOpen()) e.preventDefault(); });
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && popupOpen()) {
        this.exports.tarvik_panel_dismiss();
        this.update();
      }
    });
  }

  // The module's idle, then what changed onto the canvas and the popups,
  // and the panel's outgoing edits and notes to their listener.
  update() {
    const e = this.exports;
    e.tarvik_panel_idle();
    this.drain();
    this.paint();
    this.paintPopups();
    const program = this.synth.program();
    if (program !== this.program) {
      this.program = program;
      this.onProgram(program);
    }
    const settings = cString(e.memory, e.tarvik_panel_settings());
    if (settings !== this.settings) {
      this.settings = settings;
      try { localStorage.setItem(kSettingsKey, settings); } catch { /* kept for this visit only */ }
    }
  }

  drain() {
    const e = this.exports;
    const count = e.tarvik_panel_outbox_count();
    if (count === 0) return;
    const view = new DataView(e.memory.buffer, e.tarvik_panel_outbox(), 12 * count);
    for (let i = 0; i < count; ++i) {
      const kind = view.getInt32(12 * i, true);
      const index = view.getInt32(12 * i + 4, true);
      const value = view.getFloat32(12 * i + 8, true);
      this.onOutgoing(kind === 1 ? 'note' : 'parameter', index, value);
    }
    e.tarvik_panel_outbox_clear();
    this.onChange();
  }

  paint() {
    const e = this.exports;
    const width = e.tarvik_panel_width();
    const height = e.tarvik_panel_height();
    if (width === 0) return;
    const area = new Int32Array(e.memory.buffer, e.tarvik_panel_take_shown(), 4);
    let [left, top, right, bottom] = area;
    const ratio = devicePixelRatio || 1;
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
      [left, top, right, bottom] = [0, 0, width, height];
    }
    this.canvas.style.width = `${width / ratio}px`;
    this.canvas.style.height = `${height / ratio}px`;
    if (right <= left || bottom <= top) return;
    const pixels = e.tarvik_panel_pixels();
    if (!this.image || this.image.data.buffer !== e.memory.buffer || this.image.width !== width ||
        this.image.data.byteOffset !== pixels || this.image.height !== height) {
      this.image = new ImageData(new Uint8ClampedArray(e.memory.buffer, pixels, width * height * 4), width, height);
    }
    this.context.putImageData(this.image, 0, 0, left, top, right - left, bottom - top);
  }

  paintPopups() {
    const e = this.exports;
    const generation = e.tarvik_panel_popup_generation();
    if (generation === this.popupGeneration) return;
    this.popupGeneration = generation;
    for (const p of this.popups) p.remove();
    this.popups = [];
    const levels = e.tarvik_panel_popup_levels();
    const ratio = devicePixelRatio || 1;
    const origin = this.canvas.getBoundingClientRect();
    for (let level = 0; level < levels; ++level) {
      const [left, top, right, bottom] = new Int32Array(e.memory.buffer, e.tarvik_panel_popup_rect(level), 4);
      const width = right - left;
      const height = bottom - top;
      const canvas = document.createElement('canvas');
      canvas.className = 'popup';
      canvas.width = width;
      canvas.height = height;
      Object.assign(canvas.style, {
        position: 'absolute', left: `${origin.left + scrollX + left / ratio}px`,
        top: `${origin.top + scrollY + top / ratio}px`, width: `${width / ratio}px`, height: `${height / ratio}px`,
      });
      const pixels = new Uint8ClampedArray(e.memory.buffer, e.tarvik_panel_popup_pixels(level), width * height * 4);
      canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
      document.body.append(canvas);
      this.popups.push(canvas);
    }
  }
}
