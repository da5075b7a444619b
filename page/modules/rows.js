// The settings: the summary of the file above them, a row for each setting with its controls,
// the search over their names, and the problems' links to their rows.
import {$, el} from './dom.js';
import {believed, changeFrom, endDrag, notice, onRender, render, state} from './state.js';
import {readNumber, separators, shownNumber, stepNumber} from './numbers.js';
import {list, numbersLanguage, t, tParts} from './words.js';

const rows = new Map();   // key -> the row's controls, built once

// The decimal separator of the language shown, and the point, which the fields take as well.
const decimalMarks = () => [...new Set([separators(numbersLanguage).decimal, '.'])];

const fieldName = (field) => field.getAttribute('aria-label') || field.labels[0].textContent;

// The colour's five fields as the file writes them: channels 0-2 from the picker, channel 3 as
// its field stands, and the number as the page reads its field (or, while that holds no
// number, as the file has it).
function colorText(row) {
  const hex = row.picker.value;
  const channels = [1, 3, 5].map((at) => String(parseInt(hex.slice(at, at + 2), 16)));
  const number = readNumber(row.number.value, numbersLanguage).value || believed(row.key).split(/\s+/)[4];
  return channels.concat(row.channel3.value.trim(), number).join(' ');
}

// A field emptied: nothing is sent, and the field shows the value again.
function needsNumber(field) {
  notice('error', [t('page.number.empty', {field: fieldName(field), example: 1.5})]);
  render();
}

// A text that is no number, or could be two: nothing is sent, the field keeps the text, marked,
// and the notice says why and how to write it.
function refuseNumber(field, text, {problem, mark = ''}) {
  const decimal = list(decimalMarks().map((each) => t('page.number.quoted', {mark: each})), Infinity, 'disjunction');
  notice('error', [t('page.number.' + problem, {field: fieldName(field), text, mark, decimal, example: 1.5})]);
  field.classList.add('bad');
  render();
}

// A typed field: what the player types is theirs until they leave the field or press Enter.
// `marked(field)`: whether what it holds now is no value.
function wireTyped(field, marked, done) {
  field.addEventListener('input', () => {
    state.typing.add(field);
    field.classList.toggle('bad', marked(field));
  });
  field.addEventListener('change', () => {
    state.typing.delete(field);
    done(field.value.trim());
  });
}

// A number field, read in the language shown; the arrow keys step it by its setting's step,
// as a browser's own number field does.
function wireNumber(field, step, done) {
  const noValue = (text) => !['empty', undefined].includes(readNumber(text, numbersLanguage).problem);
  wireTyped(field, () => noValue(field.value), (text) => {
    const read = readNumber(text, numbersLanguage);
    if (read.problem === 'empty') return needsNumber(field);
    if (read.problem) {
      state.typing.add(field);
      return refuseNumber(field, text, read);
    }
    done(read.value);
  });
  field.addEventListener('keydown', (event) => {
    if ((event.key !== 'ArrowUp' && event.key !== 'ArrowDown') || event.altKey || event.ctrlKey || event.metaKey) return;
    const {value} = readNumber(field.value, numbersLanguage);
    const next = value && stepNumber(value, step === 'any' ? '1' : step, event.key === 'ArrowUp' ? 1 : -1);
    if (!next) return;
    event.preventDefault();
    field.value = shownNumber(next, numbersLanguage);
    field.dispatchEvent(new Event('change'));
  });
}

function wireFloat(row, step) {
  const {key, input} = row;
  wireNumber(input, step, (value) => changeFrom(input, key, {value}, false));
}

function wireColor(row, step) {
  const {key, picker} = row;
  picker.addEventListener('input', () => changeFrom(picker, key, {value: colorText(row)}, true));
  picker.addEventListener('change', () => {
    if (!state.drag || state.drag.control !== picker) changeFrom(picker, key, {value: colorText(row)}, true);
    endDrag();
  });
  wireTyped(row.channel3, ({validity}) => validity.badInput || validity.rangeOverflow || validity.rangeUnderflow,
    (text) => text === '' ? needsNumber(row.channel3) : changeFrom(row.channel3, key, {value: colorText(row)}, false));
  wireNumber(row.number, step, () => changeFrom(row.number, key, {value: colorText(row)}, false));
}

// A setting's value text as the page shows it: a number, or a colour entry's fifth field, with
// the language's decimal separator; the channels are whole numbers.
function shownValue(kind, text) {
  if (kind === 'float') return shownNumber(text, numbersLanguage);
  const fields = text.split(/\s+/);
  if (fields.length > 4) fields[4] = shownNumber(fields[4], numbersLanguage);
  return fields.join(' ');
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
    put(row.input, shownNumber(value, numbersLanguage));
    return;
  }
  const fields = value.split(/\s+/);
  if (!state.drag || state.drag.control !== row.picker) put(row.picker, pickerValue(fields));
  put(row.channel3, fields[3]);
  put(row.number, shownNumber(fields[4] || '', numbersLanguage));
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
  document.title = file.closing ? t('page.title-with-verdict', {verdict: file.closing}) : t('page.title');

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
    const line = String(setting.line);
    row.origin.textContent = setting.line ? t('page.row.line', {line}) : t('page.row.no-line');
    row.origin.title = setting.line ? t('page.row.line-title', {line}) : t('page.row.no-line-title');
    row.defaultText.textContent = shownValue(setting.kind, setting.default);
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
      section.append(el('p', {class: 'note', text: t('page.colors.note')}));
      section.classList.add('colors');
      list.append(el('div', {class: 'setting head', 'aria-hidden': 'true'}, [
        el('span', {text: t('page.colors.entry')}),
        el('div', {class: 'controls'}, [
          el('span', {class: 'field', text: t('page.colors.channels')}),
          el('span', {class: 'field', text: t('page.colors.channel-3')}),
          el('span', {class: 'field', text: t('page.colors.number')})]),
        el('span', {text: t('page.colors.from-default')}), el('span')]));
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
    el('span', {class: 'dot', 'aria-hidden': 'true', title: t('page.row.not-default')}),
    el('p', {class: 'desc', id: descId, text: setting.description || ''})]);
  let controls;
  if (setting.kind === 'float') {
    row.input = el('input', {id, type: 'text', inputmode: 'decimal', autocomplete: 'off', spellcheck: 'false',
      'aria-describedby': descId, class: 'num'});
    row.inputs.push(row.input);
    controls = el('div', {class: 'controls'}, [row.input]);
    wireFloat(row, setting.step || 'any');
  } else {
    row.swatch = el('span', {class: 'swatch', 'aria-hidden': 'true'});
    row.channelsText = el('span', {class: 'channels', 'aria-hidden': 'true'});
    row.picker = el('input', {id, type: 'color', class: 'picker', 'aria-label': t('page.colors.channels-label', {key}),
      title: t('page.colors.channels-title'), 'aria-describedby': descId});
    row.channel3 = el('input', {type: 'number', min: '0', max: '255', step: '1', class: 'num small',
      'aria-label': t('page.colors.channel-3-label', {key}), id: 'ch3-' + key});
    row.number = el('input', {type: 'text', inputmode: 'decimal', autocomplete: 'off', spellcheck: 'false', class: 'num small',
      'aria-label': t('page.colors.number-label', {key}), id: 'num-' + key});
    row.inputs.push(row.picker, row.channel3, row.number);
    // The group's header row names these columns for the eye; each control has its own name.
    controls = el('div', {class: 'controls'}, [
      el('span', {class: 'field'}, [row.swatch, row.picker, row.channelsText]),
      el('span', {class: 'field'}, [row.channel3]),
      el('span', {class: 'field'}, [row.number])]);
    wireColor(row, setting.step || 'any');
  }
  row.origin = el('span', {class: 'origin'});
  row.defaultText = el('span', {class: 'default-value'});
  // The words around a value, small; the value itself and its swatch as they are.
  const around = (key, values) => tParts(key, values).map((part) => typeof part === 'string' ? el('span', {class: 'tiny', text: part}) : part);
  const defaultParts = around('page.row.default', {value: row.defaultText});
  if (setting.kind === 'color') {
    row.defaultSwatch = el('span', {class: 'swatch mini', 'aria-hidden': 'true'});
    defaultParts.splice(defaultParts.indexOf(row.defaultText), 0, row.defaultSwatch);
  }
  row.reset = el('button', {type: 'button', class: 'reset', 'aria-label': t('page.row.reset-label', {key}), text: t('page.row.reset')});
  row.reset.addEventListener('click', () => {
    const fallback = state.settings.get(key).default;
    if (believed(key) !== fallback) return changeFrom(row.reset, key, {reset: true}, false);
    notice('info', [t('page.row.already-default', {key, value: shownValue(setting.kind, fallback)})]);
    render();
  });
  row.warnings = el('ul', {class: 'row-warnings', hidden: ''});
  const meta = el('div', {class: 'meta'}, [
    el('span', {class: 'from'}, around('page.row.from', {origin: row.origin})),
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

// The rows again, in the language shown now: their words were put in when they were made.
export function rebuildSettings() {
  rows.clear();
  $('groups').replaceChildren();
  drawnFile = null;
}

export function wireSettings() {
  $('search').addEventListener('input', filter);
  $('problems').addEventListener('click', follow);
  onRender(drawSettings);
}
