// Everything the page knows beyond its controls, the changes on their way to the file, and
// undo. Every value travels as the server's text or the player's text, never through a JS
// number, so nothing is rounded. Handlers change the state and then call render(); the views
// that registered with onRender draw from it, and nothing else touches the page's text.
import {api} from './requests.js';
import {clock, list, t, tn} from './words.js';

const BURST_GAP_MS = 100; // a drag writes at most this often

// A change is {value: text} or {reset: true}. An undo step is {entry, kind}: `entry` is what
// one control changed (a whole drag) or what a preset applied or a going back changed,
// {parts, whole}, with `parts` mapping each key to its {before, after} change and `whole`
// saying what was applied or gone back to (see answered); `kind` says whether the step was
// done, undone or redone.
export const state = {
  file: null,             // the file's state as the server last sent it
  settings: new Map(),    // key -> that state's setting
  waiting: new Map(),     // key -> the change waiting to be sent, the latest winning
  waitingSteps: [],       // the undo steps the waiting changes belong to
  inFlight: null,         // {changes, steps} while a request is out
  lastSend: {at: 0, drag: null},
  epoch: 0,               // bumped by every change sent, so an older poll answer is dropped
  undo: [],
  redo: [],
  drag: null,             // {id, control, step}: the control being dragged and its undo step
  drags: 0,
  sendTimer: 0,           // a drag's next send, while it waits for the gap
  typing: new Set(),      // fields the player is typing in: rendering leaves them alone
  pollFailures: 0,
  notice: null,           // {kind, lines, time}
  unloaded: '',           // why there is no file to show, if there is none
  actions: [],            // whole-file actions (a preset saved, applied or deleted) waiting their turn
  presets: [],            // the saved presets' names
  presetClashes: [],      // groups of them whose names differ only in case
  presetKeys: {},         // name → the key number its preset carries, for those that carry one
  presetFree: [],         // the key numbers no preset carries
  presetClaimedTwice: [], // {key, presets}: a number that two presets or more carry
  presetsUnreadable: false, // the presets folder is there but cannot be read
  paste: {preview: null, text: '', asked: 0},  // the paste box's text as the server read it
  // The history panel: whether it is open, the changes kept as the server last listed them,
  // and each comparison asked for, by its entry's id.
  history: {open: false, listing: null, asked: 0, compares: new Map()},
};

const drawers = [];
const versionWatchers = [];

// `draw(state)` runs at every render, in the order registered.
export const onRender = (draw) => drawers.push(draw);
export function render() {
  for (const draw of drawers) draw(state);
}

// `watch()` runs, once the current handler is done, whenever the file's version changes.
export const onNewVersion = (watch) => versionWatchers.push(watch);

const valueOf = (key, change) => change.reset ? state.settings.get(key).default : change.value;

// The value the page believes a key will have once everything sent and waiting is written.
export function believed(key) {
  const change = state.waiting.get(key) || (state.inFlight && state.inFlight.changes.get(key));
  return change ? valueOf(key, change) : state.settings.get(key).value;
}

export function receive(file) {
  const changed = state.file && state.file.version !== file.version;
  state.file = file;
  state.settings = new Map(file.settings.map((setting) => [setting.key, setting]));
  if (changed) for (const watch of versionWatchers) setTimeout(watch, 0);
}

// `lines`: the first is the message, any others advice, each on a line of its own.
export function notice(kind, lines) {
  state.notice = {kind, lines, time: clock(new Date())};
}

// ---- the file's state, polled -----------------------------------------------------------------

// Asks whether the file changed, unless the page's own changes are on their way; the number
// of times in a row the checker has not answered.
export async function checkFile() {
  if (state.inFlight || state.waiting.size > 0 || !state.file) return state.pollFailures;
  const asked = state.epoch;
  try {
    const {status, answer} = await api('/api/state?since=' + encodeURIComponent(state.file.version));
    if (status !== 200) throw new Error(answer.refusal || 'status ' + status);
    if (state.pollFailures) notice('info', [t('page.poll.answers-again')]);
    state.pollFailures = 0;
    if (asked === state.epoch && !state.inFlight && state.waiting.size === 0 && !answer.unchanged &&
        answer.version !== state.file.version) {
      const was = state.file.version;
      receive(answer);
      notice('warn', [t(was === '' ? 'page.file.appeared' : answer.version === '' ? 'page.file.gone' : 'page.file.changed-outside')]);
    }
  } catch (error) {
    if (++state.pollFailures === 2) {
      notice('error', [t('page.poll.unreachable')]);
    }
  }
  render();
  return state.pollFailures;
}

// ---- changes on their way ---------------------------------------------------------------------

function enqueue(key, change, step) {
  if (!change.reset && change.value === believed(key)) return false;
  state.waiting.set(key, change);
  if (step && !state.waitingSteps.includes(step)) state.waitingSteps.push(step);
  return true;
}

// One request at a time, based on the last answer's version; a drag's later changes wait
// until its last request is BURST_GAP_MS old, and whatever is waiting then goes together.
function pump() {
  clearTimeout(state.sendTimer);
  if (state.inFlight) return;
  if (state.waiting.size === 0) return takeAction();
  // The drag these changes belong to, if any (a drag's changes are sent by themselves).
  const dragStep = state.waitingSteps.find((step) => step.drag);
  const drag = dragStep ? dragStep.drag : null;
  if (drag !== null && state.lastSend.drag === drag) {
    const wait = state.lastSend.at + BURST_GAP_MS - performance.now();
    if (wait > 0) { state.sendTimer = setTimeout(pump, wait); return; }
  }
  const changes = new Map(state.waiting);
  state.inFlight = {changes, steps: state.waitingSteps};
  state.waiting.clear();
  state.waitingSteps = [];
  state.lastSend = {at: performance.now(), drag};
  state.epoch++;
  const body = {expect: state.file.version, set: [], reset: []};
  for (const [key, change] of changes) {
    if (change.reset) body.reset.push(key);
    else body.set.push({key, value: change.value});
  }
  api('/api/change', body).then(({status, answer}) => answered(status, answer),
    (error) => answered(0, {refusal: String(error.message || error)}));
}

// `whole`: what the request applied as a whole, when it was no change of fields: {kind: 'preset',
// name}, {kind: 'paste'}, {kind: 'restore', time} or {kind: 'restore-start'}, whose messages
// are page.applied.KIND and its kin.
export function answered(status, answer, whole) {
  const sent = state.inFlight;
  state.inFlight = null;
  state.epoch++;
  const outcome = answer.outcome;
  if (whole && (outcome === 'written' || outcome === 'unchanged')) {
    if (answer.state) receive(answer.state);
    appliedWhole(whole, answer.changes || [], outcome, answer.history);
  } else if (outcome === 'written' || outcome === 'unchanged') {
    if (answer.state) receive(answer.state);
    if (outcome === 'written') {
      const done = (answer.changes || []).map((change) => change.key + ' = ' + change.after);
      notice('ok', [done.length ? t('page.change.written', {changes: list(done)}) : t('page.change.written-unnamed')].concat(
        answer.history ? [answer.history] : []));
    } else if (state.waiting.size === 0) {
      notice('info', [t('page.change.already')]);
    }
  } else {
    // Nothing was written: what was sent and what waits after it are dropped, the undo steps
    // they carried go back where they were, and every field shows the file again.
    const dropped = [...new Set(sent.steps.concat(state.waitingSteps))];
    state.waiting.clear();
    state.waitingSteps = [];
    state.drag = null;
    for (const step of dropped.reverse()) revertStep(step);
    if (answer.state) receive(answer.state);
    state.typing.clear();
    notice(outcome === 'stale' ? 'warn' : 'error', refusalLines(status, answer, whole));
  }
  render();
  pump();
}

// A refused change in the server's words: its problems, and its advice on a line of its own.
// `whole`: the request changed no field of its own (a preset, a going back).
export function refusalLines(status, answer, whole) {
  // The server's sentences, each ended with a full stop.
  const sentence = (text) => /[.!?]$/.test(text.trim()) ? text.trim() : text.trim() + '.';
  if (answer.outcome) {
    const problems = (answer.problems || []).map(sentence).join(' ');
    const lines = [t(answer.outcome === 'bad-input' && !whole ? 'page.change.not-written-field' : 'page.change.not-written', {problems})];
    if (answer.advice) lines.push(t('page.change.advice', {advice: sentence(answer.advice)}));
    return lines;
  }
  if (status === 0) return [t('page.change.unreachable', {reason: answer.refusal})];
  return [answer.refusal ? t('page.change.refused', {status: String(status), reason: answer.refusal.trim()})
    : t('page.change.refused-bare', {status: String(status)})];
}

// ---- whole-file actions -----------------------------------------------------------------------

// An action that waits until every change before it is written, and goes alone, as a change
// does: `request` sends it, `then` takes the answer.
export function whenQuiet(request, then) {
  state.actions.push({request, then});
  pump();
}

function takeAction() {
  const action = state.actions.shift();
  if (!action) return;
  state.inFlight = {changes: new Map(), steps: []};
  state.epoch++;
  action.request().then(({status, answer}) => action.then(status, answer),
    (error) => action.then(0, {refusal: String(error.message || error)}));
}

// The end of an action that wrote no settings (a preset saved or deleted).
export function actionDone() {
  state.inFlight = null;
  state.epoch++;
  render();
  pump();
}

// A preset applied, or a version gone back to: one undo step for all it changed, and what it
// changed in the notice. `changes`: the writer's own list of each setting changed, before and
// after.
function appliedWhole(whole, changes, outcome, history) {
  const parts = new Map();
  for (const change of changes) parts.set(change.key, {before: {value: change.before}, after: {value: change.after}});
  const withHistory = (lines) => lines.concat(history ? [history] : []);
  if (outcome === 'written' && parts.size === 0 && whole.kind.startsWith('restore')) {
    // A version gone back to may differ from the file in its comments or spacing alone.
    notice('ok', withHistory([t('page.applied-other-lines.' + whole.kind, whole)]));
    return;
  }
  if (outcome !== 'written' || parts.size === 0) {
    notice('info', [t('page.applied-already.' + whole.kind, whole)]);
    return;
  }
  state.undo.push({parts, whole});
  state.redo.length = 0;
  const changed = list([...parts].map(([key, part]) => key + ' = ' + part.after.value), 5);
  notice('ok', withHistory([tn('page.applied.' + whole.kind, parts.size, {...whole, changes: changed}), t('page.undo.takes-it-back')]));
}

// ---- undo and redo ----------------------------------------------------------------------------

function newStep(key) {
  const entry = {parts: new Map([[key, {before: {value: believed(key)}, after: null}]]), whole: null};
  state.undo.push(entry);
  state.redo.length = 0;
  return {entry, kind: 'do'};
}

// Puts a step's entry back on the stack it came from.
function revertStep({entry, kind}) {
  const from = kind === 'undo' ? state.redo : state.undo;
  const index = from.lastIndexOf(entry);
  if (index >= 0) from.splice(index, 1);
  if (kind === 'undo') state.undo.push(entry);
  if (kind === 'redo') state.redo.push(entry);
}

export function undoOrRedo(kind) {
  endDrag();
  const from = kind === 'undo' ? state.undo : state.redo;
  const to = kind === 'undo' ? state.redo : state.undo;
  const entry = from.pop();
  if (!entry) return;
  to.push(entry);
  const step = {entry, kind};
  let sent = false;
  for (const [key, part] of entry.parts) sent = enqueue(key, kind === 'undo' ? part.before : part.after, step) || sent;
  pump();  // all of a step's keys in one request
  if (!sent) {
    const [key] = entry.parts.keys();
    notice('info', [entry.whole ? t('page.undo.already-values') : t('page.undo.already-says', {key, value: believed(key)})]);
  } else if (entry.whole) {
    notice('info', [t((kind === 'undo' ? 'page.undo.taking-back.' : 'page.undo.applying-again.') + entry.whole.kind, entry.whole)]);
  }
  render();
}

// A change from a control; `continuing` marks a drag's `input` events, which form one step.
export function changeFrom(control, key, change, continuing) {
  let step;
  if (state.drag && state.drag.control === control) {
    step = state.drag.step;
  } else {
    endDrag();
    if (!change.reset && change.value === believed(key)) return render();
    step = newStep(key);
    if (continuing) {
      state.drag = {id: ++state.drags, control, step};
      step.drag = state.drag.id;
    }
  }
  step.entry.parts.get(key).after = change;
  if (!continuing) endDrag();
  enqueue(key, change, step);
  pump();
  render();
}

export function endDrag() {
  if (!state.drag) return;
  state.drag = null;
  pump();
}
