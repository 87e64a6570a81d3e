// The bank kept in the browser: the instrument's raw state in localStorage,
// written a second after the last change and when the page is hidden.
const kKey = 'tarvik-state';
const kDamagedKey = 'tarvik-state-damaged';

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function fromBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// The saved state's bytes, or null when none is saved. A text that is no
// base64 is returned as empty bytes, which the instrument refuses.
export function savedState() {
  let text = null;
  try {
    text = localStorage.getItem(kKey);
  } catch {
    return null;  // storage switched off: the factory bank, kept for this visit only
  }
  if (text === null) return null;
  try {
    return fromBase64(text);
  } catch {
    return new Uint8Array(0);
  }
}

// A saved state the instrument refused is kept aside (not lost) and no longer loaded.
export function setAsideSavedState() {
  try {
    const text = localStorage.getItem(kKey);
    if (text !== null) localStorage.setItem(kDamagedKey, text);
    localStorage.removeItem(kKey);
  } catch {
    // Storage full or switched off: nothing to set aside.
  }
}

// save() returns the state's bytes; changed() asks for a save a second later.
export function keepState(save) {
  let timer = 0;
  const write = () => {
    clearTimeout(timer);
    timer = 0;
    try {
      localStorage.setItem(kKey, toBase64(save()));
    } catch {
      // Storage full or switched off: the page plays on without keeping the bank.
    }
  };
  addEventListener('pagehide', write);
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') write(); });
  return {
    changed() {
      clearTimeout(timer);
      timer = setTimeout(write, 1000);
    },
    now: write,
  };
}

// Offers bytes as a download named name.
export function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
