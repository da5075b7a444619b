// The history panel: the changes kept beside the settings file, each compared with now or gone
// back to as one change that Undo takes back.
import {$, el} from './dom.js';
import {api} from './requests.js';
import {answered, onNewVersion, onRender, render, state, whenQuiet} from './state.js';

// The changes kept beside the settings file, newest first, as the server lists them; only
// while the panel is open.
async function listHistory() {
  if (!state.history.open) return;
  const asked = ++state.history.asked;
  let listing;
  try {
    const {status, answer} = await api('/api/history');
    listing = status === 200 ? answer : {entries: [], torn: 0, problem: 'glimmerward-check did not list the history (' +
      status + (answer.refusal ? ': ' + answer.refusal.trim() : '') + ')'};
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
const localTime = (utc) => new Date(utc).toLocaleString([], {dateStyle: 'medium', timeStyle: 'medium'});

// The version that `entry` made, in words.
const versionWords = (entry) => entry.start ? 'the version from before these changes' : 'the version of ' + localTime(entry.time);

// Writes the version that `entry` made back into the file, as one change that Undo takes back.
function goBack(entry) {
  const what = versionWords(entry);
  whenQuiet(() => api('/api/history/restore', {version: entry.after, expect: state.file.version}), (status, answer) => {
    answered(status, answer, 'the going back to ' + what, {done: 'Went back to ' + what, same: 'The file already is ' + what});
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
    shown = status === 200 ? answer : {lookup: 'failed', problems: (answer.problems || [answer.refusal || 'status ' + status])};
  } catch (error) {
    shown = {lookup: 'failed', problems: ['The page cannot reach glimmerward-check (' + (error.message || error) + ').']};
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
  $('history-open').textContent = history.open ? 'Hide the history' : 'Show the history';
  $('history-body').hidden = !history.open;
  const listing = history.listing || {entries: [], torn: 0, problem: ''};
  if (!history.open) return;
  $('history-problem').textContent = listing.problem ? listing.problem[0].toUpperCase() + listing.problem.slice(1) + '.' : '';
  $('history-problem').hidden = !listing.problem;
  $('history-torn').textContent = listing.torn === 1
    ? 'One line of the history could not be read (a crash may have cut it off), so that change is left out.'
    : listing.torn + ' lines of the history could not be read (a crash may have cut them off), so those changes are left out.';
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
  if (changes.length === 0) return 'No setting’s value changed';
  const shown = changes.slice(0, 4).map((change) => change.key + ' ' + change.before + ' → ' + change.after);
  const more = changes.length - shown.length;
  return shown.join(', ') + (more ? ', and ' + more + ' more' : '');
}

function historyItem(entry, index, compared) {
  const headId = 'history-entry-' + index;
  const source = entry.sourceText || entry.source || '';
  const version = el('span', {class: 'history-version'}, [el('span', {class: 'tiny', text: 'version '}), el('code', {text: entry.after})]);
  const parts = entry.start
    ? [el('p', {class: 'history-head', id: headId}, [el('span', {class: 'history-start', text: 'Before these changes'}), version])]
    : [el('p', {class: 'history-head', id: headId}, [
      el('time', {datetime: entry.time, text: localTime(entry.time)}),
      el('span', {class: 'history-source', text: source.charAt(0).toUpperCase() + source.slice(1)}),
      version]),
    el('p', {class: 'history-changes', text: changesText(entry.changes || [])})];
  if (entry.state === 'current') {
    parts.push(el('p', {class: 'tiny', text: 'In use now: the settings file is this version.'}));
  } else if (entry.state === 'damaged') {
    parts.push(el('p', {class: 'problem', text: 'Its kept copy is damaged, so it cannot be gone back to.'}));
  } else if (entry.state === 'gone') {
    parts.push(el('p', {class: 'tiny', text: 'No longer kept, so it cannot be gone back to.'}));
  } else {
    const back = el('button', {type: 'button', 'data-action': 'back', 'aria-describedby': headId, text: 'Go back to this'});
    back.addEventListener('click', () => goBack(entry));
    const against = el('button', {type: 'button', 'data-action': 'compare', 'aria-describedby': headId,
      'aria-expanded': String(Boolean(compared)), text: 'Compare with now'});
    against.addEventListener('click', () => compare(entry));
    parts.push(el('div', {class: 'history-actions'}, [back, against]));
  }
  if (compared) parts.push(el('div', {class: 'history-compare', role: 'region', 'aria-labelledby': headId}, comparison(compared)));
  return el('li', {class: 'history-entry ' + entry.state, 'data-id': entryId(entry)}, parts);
}

// A comparison as the server made it: the settings that differ, now beside then.
function comparison(compared) {
  if (compared.lookup === 'unknown') return [el('p', {class: 'problem', text: 'This version is no longer kept, so it cannot be compared.'})];
  if (compared.lookup === 'damaged') return [el('p', {class: 'problem', text: 'Its kept copy is damaged, so it cannot be compared.'})];
  if (compared.lookup !== 'found') return (compared.problems || []).map((text) => el('p', {class: 'problem', text}));
  const differences = compared.differences || [];
  if (differences.length === 0) return [el('p', {text: 'No setting differs: the file now has the values of this version.'})];
  return [
    el('p', {text: differences.length + (differences.length === 1 ? ' setting differs' : ' settings differ') +
      ' between the file now and this version:'}),
    el('table', {}, [
      el('thead', {}, [el('tr', {}, [el('th', {text: 'Setting'}), el('th', {text: 'Now'}), el('th', {text: 'Then'})])]),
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
