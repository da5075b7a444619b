// The settings: the summary of the file above them, a row for each setting with its controls,
// the search over their names, and the problems' links to their rows.
import {$, el} from './dom.js';
import {believed, changeFrom, endDrag, notice, onRender, render, state} from './state.js';

const rows = new Map();   // key -> the row's controls, built once

// The colour's five fields as the file writes them: channels 0-2 from the picker, channel 3
// and the number as their fields' texts stand.
function colorText(row) {
  const hex = row.picker.value;
  const channels = [1, 3, 5].map((at) => String(parseInt(hex.slice(at, at + 2), 16)));
  return channels.concat(row.channel3.value.trim(), row.number.value.trim()).join(' ');
}

// A field emptied: nothing is sent, and the field shows the value again.
function needsNumber(what) {
  notice('error', ['Not written: ' + what + ' needs a number, such as 1.5 (with a point, not a comma). ' +
    'The field shows the value in the file again.']);
  render();
}

// A typed field: what the player types is theirs until they leave the field or press Enter.
function wireTyped(field, done) {
  field.addEventListener('input', () => {
    state.typing.add(field);
    const {badInput, rangeOverflow, rangeUnderflow} = field.validity;
    field.classList.toggle('bad', badInput || rangeOverflow || rangeUnderflow);
  });
  field.addEventListener('change', () => {
    state.typing.delete(field);
    done(field.value.trim());
  });
}

function wireFloat(row) {
  const {key, input} = row;
  wireTyped(input, (text) => text === '' ? needsNumber(key) : changeFrom(input, key, {value: text}, false));
}

function wireColor(row) {
  const {key, picker} = row;
  picker.addEventListener('input', () => changeFrom(picker, key, {value: colorText(row)}, true));
  picker.addEventListener('change', () => {
    if (!state.drag || state.drag.control !== picker) changeFrom(picker, key, {value: colorText(row)}, true);
    endDrag();
  });
  for (const [field, what] of [[row.channel3, key + ' channel 3'], [row.number, key + ' number']]) {
    wireTyped(field, (text) => text === '' ? needsNumber(what) : changeFrom(field, key, {value: colorText(row)}, false));
  }
}

const hex2 = (n) => Number(n).toString(16).padStart(2, '0');
const pickerValue = (channels) => '#' + channels.slice(0, 3).map(hex2).join('');

let drawnFile = null;

// The file's summary and rows when the file changed, and every row's controls.
function drawSettings(state) {
  if (state.file !== drawnFile) {
    if (state.file && rows.size === 0) build(state.file);
    drawFile(state.file);
    drawnFile = state.file;
  }
  if (!state.file && state.unloaded) $('closing').textContent = state.unloaded;
  for (const [key, row] of rows) drawControls(state, row, believed(key));
}

// A value text in a setting's controls, but not in a field the player is typing in, nor in
// the picker being dragged.
function drawControls(state, row, value) {
  const put = (input, text) => {
    if (state.typing.has(input)) return;
    if (input.value !== text) input.value = text;
    input.classList.remove('bad');
  };
  if (row.kind === 'float') {
    put(row.input, value);
    return;
  }
  const fields = value.split(/\s+/);
  if (!state.drag || state.drag.control !== row.picker) put(row.picker, pickerValue(fields));
  put(row.channel3, fields[3]);
  put(row.number, fields[4]);
  row.swatch.style.setProperty('background-color', row.picker.value);
  row.channelsText.textContent = fields.slice(0, 3).join(' ');
}

// The summary, the problems and each row's origin, default and warnings.
function drawFile(file) {
  if (!file) return;
  $('subject').textContent = file.subject || '';
  $('closing').textContent = file.closing || '';
  $('file').textContent = file.file || '';
  $('backup').textContent = file.backup || '';
  $('backup-line').hidden = !file.backup;
  document.title = 'Glimmerward settings' + (file.closing ? ' – ' + file.closing : '');

  const remarks = $('remarks');
  remarks.replaceChildren();
  for (const remark of file.remarks || []) {
    remarks.append(el('li', {class: remark.warning ? 'warn' : '', text: remark.text}));
  }
  if (file.fromFile) remarks.append(el('li', {text: file.fromFile}));

  const problems = $('problems');
  problems.replaceChildren();
  const byKey = new Map();
  for (const text of file.fileProblems || []) problems.append(el('li', {class: 'problem', text}));
  for (const problem of file.problems || []) {
    const where = problem.key
      ? el('a', {href: '#setting-' + problem.key, class: 'where', text: problem.where + ': ' + problem.key})
      : el('span', {class: 'where', text: problem.where});
    problems.append(el('li', {class: 'problem'}, [
      where, ' ', el('code', {text: problem.shown}),
      el('ul', {}, (problem.warnings || []).map((text) => el('li', {text})))]));
    if (problem.key) {
      if (!byKey.has(problem.key)) byKey.set(problem.key, []);
      byKey.get(problem.key).push(...(problem.warnings || []).map((text) => problem.where + ': ' + text));
    }
  }
  $('summary-title').classList.toggle('has-problems', problems.childElementCount > 0);

  for (const setting of file.settings) {
    const row = rows.get(setting.key);
    if (!row) continue;
    row.origin.textContent = setting.line ? 'line ' + setting.line : 'default';
    row.origin.title = setting.line ? 'Set in line ' + setting.line + ' of the file' : 'Not in the file: the default applies';
    row.defaultText.textContent = setting.default;
    if (setting.kind === 'color') row.defaultSwatch.style.setProperty('background-color', pickerValue(setting.default.split(/\s+/)));
    const atDefault = setting.value === setting.default;
    // Still focusable at the default, so that the keyboard's place is kept after a click.
    row.reset.setAttribute('aria-disabled', String(atDefault));
    row.node.classList.toggle('changed', !atDefault);
    const warnings = byKey.get(setting.key) || [];
    row.warnings.replaceChildren(...warnings.map((text) => el('li', {text})));
    row.warnings.hidden = warnings.length === 0;
    row.node.classList.toggle('has-problem', warnings.length > 0);
  }
}

// The rows, once: the settings and their order never change while the page is open.
function build(first) {
  const groups = $('groups');
  // The groups in the server's order; a setting in none of them still gets one of its own.
  const byGroup = new Map((first.groups || []).map((name) => [name, []]));
  for (const setting of first.settings) {
    if (!byGroup.has(setting.group)) byGroup.set(setting.group, []);
    byGroup.get(setting.group).push(setting);
  }
  let n = 0;
  for (const [name, settings] of byGroup) {
    if (settings.length === 0) continue;
    const id = 'group-' + n++;
    const list = el('div', {class: 'rows'});
    const section = el('section', {class: 'group', 'aria-labelledby': id}, [el('h2', {id, text: name})]);
    if (settings[0].kind === 'color') {
      section.append(el('p', {class: 'note', text:
        'Each colour entry is four channels, whole numbers from 0 to 255, and a number. What the game makes of each channel is not known: ' +
        'the swatches and colour pickers draw channels 0, 1 and 2 as if they were red, green and blue. That is an assumption, not a fact about the game.'}));
      section.classList.add('colors');
      list.append(el('div', {class: 'setting head', 'aria-hidden': 'true'}, [
        el('span', {text: 'Entry'}),
        el('div', {class: 'controls'}, [
          el('span', {class: 'field', text: 'Channels 0–2, drawn as red, green, blue (assumed)'}),
          el('span', {class: 'field', text: 'Channel 3'}),
          el('span', {class: 'field', text: 'Number'})]),
        el('span', {text: 'From, default'}), el('span')]));
    }
    section.append(list);
    for (const setting of settings) list.append(buildRow(setting));
    groups.append(section);
  }
}

function buildRow(setting) {
  const key = setting.key;
  const id = 'value-' + key;
  const descId = 'desc-' + key;
  const row = {key, kind: setting.kind, inputs: []};
  const name = el('div', {class: 'name'}, [
    el('label', {class: 'key', for: id, text: key}),
    el('span', {class: 'dot', 'aria-hidden': 'true', title: 'Not the default'}),
    el('p', {class: 'desc', id: descId, text: setting.description || ''})]);
  let controls;
  if (setting.kind === 'float') {
    row.input = el('input', {id, type: 'number', step: setting.step || 'any', inputmode: 'decimal', 'aria-describedby': descId, class: 'num'});
    row.inputs.push(row.input);
    controls = el('div', {class: 'controls'}, [row.input]);
    wireFloat(row);
  } else {
    row.swatch = el('span', {class: 'swatch', 'aria-hidden': 'true'});
    row.channelsText = el('span', {class: 'channels', 'aria-hidden': 'true'});
    row.picker = el('input', {id, type: 'color', class: 'picker', 'aria-label': key + ' channels 0 to 2',
      title: 'Channels 0, 1 and 2, drawn as red, green and blue (assumed)', 'aria-describedby': descId});
    row.channel3 = el('input', {type: 'number', min: '0', max: '255', step: '1', class: 'num small',
      'aria-label': key + ' channel 3', id: 'ch3-' + key});
    row.number = el('input', {type: 'number', step: setting.step || 'any', inputmode: 'decimal', class: 'num small',
      'aria-label': key + ' number', id: 'num-' + key});
    row.inputs.push(row.picker, row.channel3, row.number);
    // The group's header row names these columns for the eye; each control has its own name.
    controls = el('div', {class: 'controls'}, [
      el('span', {class: 'field'}, [row.swatch, row.picker, row.channelsText]),
      el('span', {class: 'field'}, [row.channel3]),
      el('span', {class: 'field'}, [row.number])]);
    wireColor(row);
  }
  row.origin = el('span', {class: 'origin'});
  row.defaultText = el('span', {class: 'default-value'});
  const defaultParts = [el('span', {class: 'tiny', text: 'default '}), row.defaultText];
  if (setting.kind === 'color') {
    row.defaultSwatch = el('span', {class: 'swatch mini', 'aria-hidden': 'true'});
    defaultParts.unshift(row.defaultSwatch);
  }
  row.reset = el('button', {type: 'button', class: 'reset', 'aria-label': 'Set ' + key + ' back to its default', text: 'Default'});
  row.reset.addEventListener('click', () => {
    const fallback = state.settings.get(key).default;
    if (believed(key) !== fallback) return changeFrom(row.reset, key, {reset: true}, false);
    notice('info', [key + ' already has its default, ' + fallback + '.']);
    render();
  });
  row.warnings = el('ul', {class: 'row-warnings', hidden: ''});
  const meta = el('div', {class: 'meta'}, [
    el('span', {class: 'from'}, [el('span', {class: 'tiny', text: 'from '}), row.origin]),
    el('span', {class: 'def'}, defaultParts)]);
  row.node = el('div', {class: 'setting', id: 'setting-' + key, 'data-key': key},
    [name, controls, meta, row.reset, row.warnings]);
  rows.set(key, row);
  return row.node;
}

// ---- search and links -------------------------------------------------------------------------

function filter() {
  const words = $('search').value.trim().toLowerCase();
  let shown = 0;
  for (const [key, row] of rows) {
    const match = key.toLowerCase().includes(words);
    row.node.hidden = !match;
    if (match) shown++;
  }
  for (const section of document.querySelectorAll('.group')) {
    section.hidden = !section.querySelector('.setting:not(.head):not([hidden])');
  }
  $('no-match').hidden = shown > 0;
}

// A problem's link: the setting is shown (whatever the search) and its first control focused.
function follow(event) {
  const link = event.target.closest('a[href^="#setting-"]');
  if (!link) return;
  const key = link.getAttribute('href').slice('#setting-'.length);
  const row = rows.get(key);
  if (!row) return;
  event.preventDefault();
  if (row.node.hidden) { $('search').value = ''; filter(); }
  row.node.scrollIntoView({block: 'center'});
  row.inputs[0].focus({preventScroll: true});
  history.replaceState(null, '', '#setting-' + key);
}

export function wireSettings() {
  $('search').addEventListener('input', filter);
  $('problems').addEventListener('click', follow);
  onRender(drawSettings);
}
