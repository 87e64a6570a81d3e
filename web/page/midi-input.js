// The Web MIDI input chooser. Without the API, or with the permission
// refused, the chooser stays disabled with a note and the rest of the page
// works as before.
// note(text) says why there is no MIDI input, beside the chooser.
export async function setUpMidiInput(select, onMessage, note) {
  if (typeof navigator.requestMIDIAccess !== 'function') {
    note('(this browser has no Web MIDI)');
    return;
  }
  let access;
  try {
    access = await navigator.requestMIDIAccess({ sysex: false });
  } catch (error) {
    note('(not allowed by the browser; the mouse and the keyboard still play)');
    return;
  }
  let current = null;
  const choose = (id) => {
    if (current) current.onmidimessage = null;
    current = id ? access.inputs.get(id) ?? null : null;
    if (current) current.onmidimessage = (e) => onMessage(e.data);
  };
  const refresh = () => {
    const chosen = select.value;
    select.replaceChildren(new Option('none', ''));
    for (const input of access.inputs.values()) select.add(new Option(input.name || input.id, input.id));
    select.value = access.inputs.has(chosen) ? chosen : '';
    select.disabled = access.inputs.size === 0;
    choose(select.value);
  };
  select.addEventListener('change', () => choose(select.value));
  access.onstatechange = refresh;
  refresh();
}
