// The keys panel: the system-wide keys that apply presets while the game has the focus,
// switched on and off, each with what it does.
import {$} from './dom.js';
import {api} from './requests.js';
import {t} from './words.js';

// The system-wide keys as the checker has them; `on`, when given, switches them first. Keys
// that another program holds come first.
export async function showKeys(on) {
  let answer;
  try {
    const got = on === undefined ? await api('/api/keys') : await api('/api/keys/switch', {on});
    if (got.status !== 200) return;
    answer = got.answer;
  } catch (error) {
    return;  // the poll says when the checker cannot be reached
  }
  $('keys-on').checked = answer.on;
  $('keys-on').disabled = !answer.available;
  $('keys-why').hidden = !answer.why;
  $('keys-why').textContent = answer.why || '';
  const rank = (key) => (key.problem ? 0 : 1);
  const keys = [...answer.keys].sort((a, b) => rank(a) - rank(b));
  $('keys-list').replaceChildren(...keys.map((key) => {
    const item = document.createElement('li');
    item.className = 'key-' + key.state;
    item.textContent = key.problem ? key.problem : t(key.state === 'off' ? 'page.keys.key' : 'page.keys.key-on', {key: key.key, does: key.does});
    return item;
  }));
}

export function wireKeys() {
  $('keys-on').addEventListener('change', (event) => showKeys(event.target.checked));
  window.addEventListener('focus', () => showKeys());
}
