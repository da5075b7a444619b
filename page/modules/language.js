// The page's language: the server names it in the state; the menu lists each language by its own
// name, and choosing one has the server keep it and redraws the page in it, without a reload.
import {$, el} from './dom.js';
import {listPresets} from './presets.js';
import {api} from './requests.js';
import {rebuildSettings} from './rows.js';
import {receive, render, state} from './state.js';
import {showKeys} from './keys.js';
import {useLanguage, wordPage} from './words.js';

function fillMenu(named) {
  const menu = $('language');
  menu.replaceChildren(...(named.languages || []).map((one) =>
    el('option', {value: one.code, lang: one.code, dir: one.dir, text: one.name})));
  menu.value = named.language.code;
}

// Shows the language an answer of the state names, the whole page redrawn when it changed.
export async function followLanguage(answer) {
  if (!answer.language) return;
  fillMenu(answer);
  if (!await useLanguage(answer.language.code)) return;
  wordPage();
  rebuildSettings();
  if (state.file) {
    render();
    listPresets();
    showKeys();
  }
}

export function wireLanguage() {
  $('language').addEventListener('change', async (event) => {
    const {status} = await api('/api/language', {code: event.target.value});
    if (status !== 200) return;
    // The server words its texts in the new language: the whole state again, in it.
    const got = await api('/api/state');
    if (got.status !== 200) return;
    receive(got.answer);
    await followLanguage(got.answer);
    render();
  });
}
