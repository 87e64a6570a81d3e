// The computer keyboard as a musical one, by key position (KeyboardEvent.code,
// so the layout is the same on every national keyboard): two rows, from Z
// (C3, MIDI note 48) and from Q (C4, note 60), black keys on the row above.
const kLowerRow = ['KeyZ', 'KeyS', 'KeyX', 'KeyD', 'KeyC', 'KeyV', 'KeyG', 'KeyB', 'KeyH', 'KeyN', 'KeyJ', 'KeyM',
  'Comma', 'KeyL', 'Period', 'Semicolon', 'Slash'];
const kUpperRow = ['KeyQ', 'Digit2', 'KeyW', 'Digit3', 'KeyE', 'KeyR', 'Digit5', 'KeyT', 'Digit6', 'KeyY', 'Digit7',
  'KeyU', 'KeyI', 'Digit9', 'KeyO', 'Digit0', 'KeyP'];
export const kVelocity = 100;

const kNotes = new Map();
kLowerRow.forEach((code, i) => kNotes.set(code, 48 + i));
kUpperRow.forEach((code, i) => kNotes.set(code, 60 + i));

// The note of a key, or undefined.
export function noteOfKey(code) { return kNotes.get(code); }

// Calls play(note, velocity) for presses and releases (velocity 0) of the
// mapped keys without Ctrl, Alt or Meta; repeats are ignored, and every held
// note is released when the page loses the focus.
export function listenToKeys(target, play) {
  const held = new Set();
  target.addEventListener('keydown', (e) => {
    const note = noteOfKey(e.code);
    if (note === undefined || e.ctrlKey || e.altKey || e.metaKey || e.target?.tagName === 'SELECT') return;
    e.preventDefault();
    if (e.repeat || held.has(e.code)) return;
    held.add(e.code);
    play(note, kVelocity);
  });
  target.addEventListener('keyup', (e) => {
    if (!held.delete(e.code)) return;
    play(noteOfKey(e.code), 0);
  });
  window.addEventListener('blur', () => {
    for (const code of held) play(noteOfKey(code), 0);
    held.clear();
  });
}
