// The history panel: the changes kept beside the settings file, each compared with now or gone
// back to as one change that Undo takes back.
import {$, el} from './dom.js';
import {api} from './requests.js';
import {answered, onNewVersion, onRender, render, state, whenQuiet} from './state.js';
import {dateTime, list, t, tn, tParts} from './words.js';

// The changes kept beside the settings file, newest first, as the server lists them; only
// while the panel is open.
async function listHistory() {
  if (!state.history.open) return;
  const asked = ++state.history.asked;
  let listing;
  try {
    const {status, answer} = await api('/api/history');
    listing = status === 200 ? answer : {entries: [], torn: 0, problem: answer.refusal
      ? t('page.history.not-listed', {status: String(status), reason: answer.refusal.trim()})
      : t('page.history.not-listed-bare', {status: String(status)})};
  } catch (error) {
    return;  // the poll says when the checker cannot be reached
  }
  // Only the answer to the latest request counts, and only while the panel is open.
  if (asked !== state.history.asked || !state.history.open) return;
  // The comparisons were made with the file as it was.
  state.history = {...state.history, listing, compares: new Map()};
  render();
}

// An entry's id in the list, the same however many entries come after it.
const entryId = (entry) => entry.time + ' ' + entry.before + ' ' + entry.after;

// "12 Dec 2026, 17:30:05" in the player's own time zone.
const localTime = (utc) => dateTime(new Date(utc));

// Writes the version that `entry` made back into the file, as one change that Undo takes back.
function goBack(entry) {
  const whole = entry.start ? {kind: 'restore-start'} : {kind: 'restore', time: localTime(entry.time)};
  whenQuiet(() => api('/api/history/restore', {version: entry.after, expect: state.file.version}), (status, answer) => {
    answered(status, answer, whole);
    // Refused, the version may be gone or damaged since the list was drawn.
    if (answer.outcome !== 'written') listHistory();
  });
}

// The settings that differ between the file now and the version `entry` made; asked again
// closes it.
async function compare(entry) {
  const id = entryId(entry);
  if (state.history.compares.has(id)) {
    const compares = new Map(state.history.compares);
    compares.delete(id);
    state.history = {...state.history, compares};
    return render();
  }
  let shown;
  try {
    const {status, answer} = await api('/api/history/compare?version=' + encodeURIComponent(entry.after));
    shown = status === 200 ? answer
      : {lookup: 'failed', problems: (answer.problems || [answer.refusal || t('page.status', {status: String(status)})])};
  } catch (error) {
    shown = {lookup: 'failed', problems: [t('page.unreachable', {reason: error.message || String(error)})]};
  }
  const compares = new Map(state.history.compares);
  compares.set(id, shown);
  state.history = {...state.history, compares};
  render();
}

// ---- drawing ----------------------------------------------------------------------------------

// The changes kept, newest first: when, from where, what changed and the version each made,
// with what can be done with that version. The keyboard's place in the list is kept.
function drawHistory(history) {
  $('history-open').setAttribute('aria-expanded', String(history.open));
  $('history-open').textContent = t(history.open ? 'page.history.hide' : 'page.history.show');
  $('history-body').hidden = !history.open;
  const listing = history.listing || {entries: [], torn: 0, problem: ''};
  if (!history.open) return;
  $('history-problem').textContent = listing.problem ? listing.problem[0].toUpperCase() + listing.problem.slice(1) + '.' : '';
  $('history-problem').hidden = !listing.problem;
  $('history-torn').textContent = tn('page.history.torn', listing.torn);
  $('history-torn').hidden = !listing.torn;
  $('no-history').hidden = !history.listing || listing.entries.length > 0 || Boolean(listing.problem);
  const list = $('history-list');
  const focused = document.activeElement && list.contains(document.activeElement) ? document.activeElement : null;
  const place = focused && focused.dataset.action ? [focused.closest('li').dataset.id, focused.dataset.action] : null;
  // The version before the oldest change can be gone back to as well.
  const entries = listing.entries.concat(listing.start
    ? [{start: true, time: '', before: '', after: listing.start.version, state: listing.start.state}] : []);
  list.replaceChildren(...entries.map((entry, i) => historyItem(entry, i, history.compares.get(entryId(entry)))));
  if (place) {
    const item = [...list.children].find((li) => li.dataset.id === place[0]);
    const again = item && [...item.querySelectorAll('[data-action]')].find((node) => node.dataset.action === place[1]);
    if (again) again.focus();
  }
}

// "PickupSize 2 → 3, TurnSpeed 0.01 → 0.02", the first few of many.
function changesText(changes) {
  if (changes.length === 0) return t('page.history.no-value-changed');
  return list(changes.map((change) => change.key + ' ' + change.before + ' → ' + change.after), 4);
}

function historyItem(entry, index, compared) {
  const headId = 'history-entry-' + index;
  const source = entry.sourceText || entry.source || '';
  const version = el('span', {class: 'history-version'},
    tParts('page.history.version', {version: el('code', {text: entry.after})}).map((part) =>
      typeof part === 'string' ? el('span', {class: 'tiny', text: part}) : part));
  const parts = entry.start
    ? [el('p', {class: 'history-head', id: headId}, [el('span', {class: 'history-start', text: t('page.history.start')}), version])]
    : [el('p', {class: 'history-head', id: headId}, [
      el('time', {datetime: entry.time, text: localTime(entry.time)}),
      el('span', {class: 'history-source', text: source.charAt(0).toUpperCase() + source.slice(1)}),
      version]),
    el('p', {class: 'history-changes', text: changesText(entry.changes || [])})];
  if (entry.state === 'current') {
    parts.push(el('p', {class: 'tiny', text: t('page.history.current')}));
  } else if (entry.state === 'damaged') {
    parts.push(el('p', {class: 'problem', text: t('page.history.damaged')}));
  } else if (entry.state === 'gone') {
    parts.push(el('p', {class: 'tiny', text: t('page.history.gone')}));
  } else {
    const back = el('button', {type: 'button', 'data-action': 'back', 'aria-describedby': headId, text: t('page.history.go-back')});
    back.addEventListener('click', () => goBack(entry));
    const against = el('button', {type: 'button', 'data-action': 'compare', 'aria-describedby': headId,
      'aria-expanded': String(Boolean(compared)), text: t('page.history.compare')});
    against.addEventListener('click', () => compare(entry));
    parts.push(el('div', {class: 'history-actions'}, [back, against]));
  }
  if (compared) parts.push(el('div', {class: 'history-compare', role: 'region', 'aria-labelledby': headId}, comparison(compared)));
  return el('li', {class: 'history-entry ' + entry.state, 'data-id': entryId(entry)}, parts);
}

// A comparison as the server made it: the settings that differ, now beside then.
function comparison(compared) {
  if (compared.lookup === 'unknown') return [el('p', {class: 'problem', text: t('page.history.compare-gone')})];
  if (compared.lookup === 'damaged') return [el('p', {class: 'problem', text: t('page.history.compare-damaged')})];
  if (compared.lookup !== 'found') return (compared.problems || []).map((text) => el('p', {class: 'problem', text}));
  const differences = compared.differences || [];
  if (differences.length === 0) return [el('p', {text: t('page.history.compare-same')})];
  return [
    el('p', {text: tn('page.history.differ', differences.length)}),
    el('table', {}, [
      el('thead', {}, [el('tr', {}, [el('th', {text: t('page.table.setting')}), el('th', {text: t('page.table.now')}),
        el('th', {text: t('page.table.then')})])]),
      el('tbody', {}, differences.map((difference) => el('tr', {}, [
        el('td', {text: difference.key}), el('td', {text: difference.now}), el('td', {text: difference.then})])))])];
}

let drawnHistory = null;

export function wireHistory() {
  $('history-open').addEventListener('click', () => {
    const open = !state.history.open;
    state.history = {...state.history, open, listing: open ? state.history.listing : null, compares: new Map()};
    render();
    listHistory();
  });
  // The history and its comparisons follow the file.
  onNewVersion(listHistory);
  onRender((state) => {
    if (state.history === drawnHistory) return;
    drawHistory(state.history);
    drawnHistory = state.history;
  });
}
