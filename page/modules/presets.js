// The presets panel: the saved presets with their key numbers, saving, applying, deleting and
// sharing them, and the paste box that reads a shared text before anything is written.
import {$, button, el} from './dom.js';
import {api} from './requests.js';
import {actionDone, answered, notice, onNewVersion, onRender, refusalLines, render, state, whenQuiet} from './state.js';
import {list, t, tn} from './words.js';

async function listPresets() {
  try {
    const {status, answer} = await api('/api/presets');
    if (status === 200) takePresets(answer);
  } catch (error) { /* the poll says when the checker cannot be reached */ }
  render();
}

// The list of presets that an answer carries: their names, those that differ only in case,
// whether their folder could be read, and their key numbers.
function takePresets(answer) {
  if (!Array.isArray(answer.presets)) return;
  state.presets = answer.presets;
  state.presetClashes = Array.isArray(answer.clashes) ? answer.clashes : [];
  state.presetsUnreadable = answer.unreadable === true;
  state.presetKeys = answer.keys && typeof answer.keys === 'object' ? answer.keys : {};
  state.presetFree = Array.isArray(answer.free) ? answer.free : [];
  state.presetClaimedTwice = Array.isArray(answer.claimedTwice) ? answer.claimedTwice : [];
}

// A preset's or the paste box's refusal, in the server's words.
function presetRefusal(status, answer) {
  takePresets(answer);
  notice('error', refusalLines(status, answer));
}

// Saves the current settings, or the values of a pasted text, as preset `name`; a preset of
// that name is replaced only after the player says so.
function savePreset(name, text, replace) {
  if (name === '') {
    notice('error', [t('page.presets.no-name')]);
    return render();
  }
  const body = {name, replace: Boolean(replace)};
  if (text !== undefined) body.text = text;
  whenQuiet(() => api('/api/presets/save', body), (status, answer) => {
    if (answer.outcome === 'exists') {
      actionDone();
      if (confirm(t(text === undefined ? 'page.presets.replace-current' : 'page.presets.replace-pasted', {name}))) {
        savePreset(name, text, true);
      }
      return;
    }
    if (answer.outcome === 'written') {
      takePresets(answer);
      notice('ok', [t(text === undefined ? 'page.presets.saved-current' : 'page.presets.saved-pasted', {name})]);
      $(text === undefined ? 'preset-name' : 'share-name').value = '';
    } else {
      presetRefusal(status, answer);
    }
    actionDone();
  });
}

function applyPreset(name) {
  whenQuiet(() => api('/api/presets/apply', {name, expect: state.file.version}), (status, answer) => {
    answered(status, answer, {kind: 'preset', name});
    // Refused: the preset may have gone meanwhile, so the list is asked for again.
    if (answer.outcome !== 'written' && answer.outcome !== 'unchanged') listPresets();
  });
}

function deletePreset(name) {
  if (!confirm(t('page.presets.delete-ask', {name}))) return;
  whenQuiet(() => api('/api/presets/delete', {name}), (status, answer) => {
    if (answer.outcome === 'deleted') {
      if (answer.presets) takePresets(answer);
      else state.presets = state.presets.filter((listed) => listed !== name);
      notice('ok', [t('page.presets.deleted', {name})]);
    } else {
      presetRefusal(status, answer);
    }
    actionDone();
  });
}

// Gives preset `name` key number `key`, or none for null. The list shows only numbers that
// are free, but another page or program may have taken one meanwhile: the server's words say so.
function setPresetKey(name, key) {
  whenQuiet(() => api('/api/presets/key', {name, key}), (status, answer) => {
    if (answer.outcome === 'written') {
      takePresets(answer);
      notice('ok', [key === null ? t('page.presets.key-cleared', {name}) : t('page.presets.key-set', {name, key: String(key)})]);
    } else {
      presetRefusal(status, answer);
      // The select shows the number the player chose: drawn again from the list.
      state.presets = state.presets.slice();
    }
    actionDone();
  });
}

// Puts the share text of a preset, or of the current settings without a name, on the
// clipboard: its header lines and the settings that differ from their defaults.
function copyToShare(name) {
  whenQuiet(() => api('/api/share' + (name === undefined ? '' : '?name=' + encodeURIComponent(name))), async (status, answer) => {
    if (status !== 200 || typeof answer.text !== 'string') {
      presetRefusal(status, answer);
      return actionDone();
    }
    try {
      await writeClipboard(answer.text);
      const count = answer.text.split('\n').filter((line) => line.trim() !== '' && !line.startsWith('#')).length;
      notice('ok', [tn(name === undefined ? 'page.share.copied-current' : 'page.share.copied-preset', count, {name}),
        t('page.share.send-it')]);
    } catch (error) {
      notice('error', [t('page.share.clipboard-refused', {reason: error.message || String(error)})]);
    }
    actionDone();
  });
}

async function writeClipboard(text) {
  try {
    await navigator.clipboard.writeText(text);
  } catch (error) {
    // Older ways, where the asynchronous clipboard is refused.
    const box = el('textarea', {readonly: '', class: 'offscreen'});
    box.value = text;
    document.body.append(box);
    box.select();
    const copied = document.execCommand('copy');
    box.remove();
    if (!copied) throw error;
  }
}

// What the pasted text would change, as the server reads it; nothing is written.
async function previewPaste() {
  const text = $('share-text').value;
  const asked = ++state.paste.asked;
  if (text.trim() === '') {
    state.paste.preview = null;
    state.paste.text = '';
    return render();
  }
  let preview;
  try {
    const {status, answer} = await api('/api/share/preview', {text});
    preview = status === 200 ? answer : {refused: true, problems: refusalLines(status, answer)};
  } catch (error) {
    preview = {refused: true, problems: [t('page.unreachable', {reason: error.message || String(error)})]};
  }
  if (asked !== state.paste.asked) return;
  state.paste.preview = preview;
  state.paste.text = text;
  const name = $('share-name');
  if (!name.dataset.typed) name.value = preview.name || '';
  render();
}

function applyPaste() {
  const text = state.paste.text;
  if (!state.paste.preview || state.paste.preview.refused) return;
  whenQuiet(() => api('/api/share/apply', {text, expect: state.file.version}), (status, answer) => {
    answered(status, answer, {kind: 'paste'});
    previewPaste();
  });
}

// ---- drawing ----------------------------------------------------------------------------------

// Presets' names as one list, each in the language's quotation marks.
const quoted = (names) => list(names.map((name) => t('page.presets.quoted', {name})));

function drawPresets(names) {
  const alike = new Map();  // a name that differs only in case from others → those others
  for (const clash of state.presetClashes) {
    for (const name of clash) alike.set(name, clash.filter((other) => other !== name));
  }
  const sharedKey = new Map();  // a name whose key number others carry too → those others
  for (const claimed of state.presetClaimedTwice) {
    for (const name of claimed.presets) sharedKey.set(name, claimed.presets.filter((other) => other !== name));
  }
  $('preset-list').replaceChildren(...names.map((name) => el('li', {}, [
    el('span', {class: 'preset-name', text: name}),
    alike.has(name) && el('span', {class: 'problem', text: t('page.presets.case-clash', {names: quoted(alike.get(name))})}),
    sharedKey.has(name) && el('span', {class: 'problem', text: tn('page.presets.key-shared', sharedKey.get(name).length,
      {key: String(state.presetKeys[name]), names: quoted(sharedKey.get(name))})}),
    keySelect(name),
    button(t('page.presets.apply'), t('page.presets.apply-label', {name}), () => applyPreset(name)),
    button(t('page.presets.copy'), t('page.presets.copy-label', {name}), () => copyToShare(name)),
    button(t('page.presets.delete'), t('page.presets.delete-label', {name}), () => deletePreset(name))])));
  $('no-presets').hidden = names.length > 0 || state.presetsUnreadable;
  $('presets-unreadable').hidden = !state.presetsUnreadable;
}

// A preset's key number: none, or one that no other preset carries.
function keySelect(name) {
  const own = state.presetKeys[name];
  const numbers = state.presetFree.concat(own === undefined ? [] : [own]).sort((a, b) => a - b);
  const node = el('select', {class: 'preset-key', 'aria-label': t('page.presets.key-label', {name})},
    [el('option', {value: '', text: t('page.presets.no-key')})].concat(
      numbers.map((n) => el('option', {value: String(n), text: t('page.presets.key', {key: String(n)})}))));
  node.value = own === undefined ? '' : String(own);
  node.addEventListener('change', () => setPresetKey(name, node.value === '' ? null : Number(node.value)));
  return node;
}

// The pasted text as the server read it: its problems, what was repaired, then what it would change.
function drawPaste(preview) {
  const box = $('share-preview');
  $('share-confirm').hidden = !preview || preview.refused;
  if (!preview) return box.replaceChildren();
  const parts = [];
  const problems = preview.problems || [];
  if (problems.length) {
    parts.push(el('p', {class: 'problem', text: t(preview.refused ? 'page.paste.unreadable' : 'page.paste.problems')}));
    parts.push(el('ul', {}, problems.map((text) => el('li', {class: 'problem', text}))));
  }
  // What a chat or a web page did to the text, undone before it was read.
  if (preview.repaired) parts.push(el('p', {text: preview.repaired[0].toUpperCase() + preview.repaired.slice(1) + '.'}));
  if (!preview.refused) {
    const changes = preview.changes || [];
    if (changes.length === 0) {
      parts.push(el('p', {text: t('page.paste.changes-nothing')}));
    } else {
      parts.push(el('p', {text: tn('page.paste.changes', changes.length)}));
      parts.push(el('table', {}, [
        el('thead', {}, [el('tr', {}, [el('th', {text: t('page.table.setting')}), el('th', {text: t('page.table.now')}),
          el('th', {text: t('page.table.then')})])]),
        el('tbody', {}, changes.map((change) => el('tr', {}, [
          el('td', {text: change.key}), el('td', {text: change.now}), el('td', {text: change.then})])))]));
    }
    $('share-apply').disabled = changes.length === 0;
  }
  box.replaceChildren(...parts);
}

// What was drawn last, so that what did not change is not drawn again (a list drawn again
// would lose the keyboard's place).
const drawn = {presets: null, preview: null};

export function wirePresets() {
  $('preset-save').addEventListener('click', () => savePreset($('preset-name').value.trim()));
  $('preset-name').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') savePreset($('preset-name').value.trim());
  });
  $('share-copy').addEventListener('click', () => copyToShare());
  $('paste-open').addEventListener('click', () => {
    const open = $('paste').hidden;
    $('paste').hidden = !open;
    $('paste-open').setAttribute('aria-expanded', String(open));
    if (open) $('share-text').focus();
  });
  let typed = 0;
  $('share-text').addEventListener('input', () => {
    clearTimeout(typed);
    typed = setTimeout(previewPaste, 250);
  });
  $('share-paste').addEventListener('click', async () => {
    try {
      $('share-text').value = await navigator.clipboard.readText();
    } catch (error) {
      notice('error', [t('page.paste.clipboard-refused', {reason: error.message || String(error)})]);
      return render();
    }
    previewPaste();
  });
  $('share-apply').addEventListener('click', applyPaste);
  $('share-name').addEventListener('input', () => { $('share-name').dataset.typed = '1'; });
  $('share-save').addEventListener('click', () => {
    if (state.paste.preview && !state.paste.preview.refused) savePreset($('share-name').value.trim(), state.paste.text);
  });
  window.addEventListener('focus', listPresets);
  // What a pasted text would change depends on the file.
  onNewVersion(() => { if (state.paste.text) previewPaste(); });
  onRender((state) => {
    if (state.presets !== drawn.presets) {
      drawPresets(state.presets);
      drawn.presets = state.presets;
    }
    if (state.paste.preview !== drawn.preview) {
      drawPaste(state.paste.preview);
      drawn.preview = state.paste.preview;
    }
  });
}

export {listPresets};
