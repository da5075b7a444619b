// The settings page: shows the settings file that glimmerward-check serves, and changes it.
// Every text that comes from the file goes in through textContent, and every value travels
// as the server's text or the player's text, never through a JS number, so nothing is rounded.
'use strict';
(function () {
  // The key comes in the address that glimmerward-check opens. It leaves the address bar (and
  // so what the browser keeps of it) at once, and stays in this tab's storage for a reload.
  const SECRET = (() => {
    const STORED = 'glimmerward-key';
    const params = new URLSearchParams(location.search);
    const given = params.get('key');
    if (!given) {
      try { return sessionStorage.getItem(STORED) || ''; } catch (error) { return ''; }
    }
    try { sessionStorage.setItem(STORED, given); } catch (error) { /* a reload then needs the address again */ }
    params.delete('key');
    const rest = params.toString();
    history.replaceState(null, '', location.pathname + (rest ? '?' + rest : '') + location.hash);
    return given;
  })();
  const POLL_MS = 400;      // an edit made outside shows within a second
  const BURST_GAP_MS = 100; // a drag writes at most this often

  const $ = (id) => document.getElementById(id);
  const el = (tag, props, children) => {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(props || {})) {
      if (name === 'text') node.textContent = value;
      else if (name === 'class') node.className = value;
      else node.setAttribute(name, value);
    }
    for (const child of children || []) if (child) node.append(child);
    return node;
  };

  // Everything the page knows beyond its controls: the file as the server last sent it, the
  // changes waiting and in flight, what can be undone, and the notice shown. Handlers change
  // it and then call render(state); nothing else touches the page's text.
  //
  // A change is {value: text} or {reset: true}. An undo step is {entry, kind}: `entry` is what
  // one control changed (a whole drag) or what a preset applied or a going back changed,
  // {parts, label}, with `parts` mapping each key to its {before, after} change and `label`
  // naming the preset's apply or the going back;
  // `kind` says whether the step was done, undone or redone.
  const state = {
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
  const rows = new Map();   // key -> the row's controls, built once

  const valueOf = (key, change) => change.reset ? state.settings.get(key).default : change.value;

  // The value the page believes a key will have once everything sent and waiting is written.
  function believed(key) {
    const change = state.waiting.get(key) || (state.inFlight && state.inFlight.changes.get(key));
    return change ? valueOf(key, change) : state.settings.get(key).value;
  }

  function receive(file) {
    if (!state.file) build(file);
    const changed = state.file && state.file.version !== file.version;
    state.file = file;
    state.settings = new Map(file.settings.map((setting) => [setting.key, setting]));
    // What a pasted text would change depends on the file, and so do the history's comparisons.
    if (changed && state.paste.text) setTimeout(previewPaste, 0);
    if (changed) setTimeout(listHistory, 0);
  }

  // `lines`: the first is the message, any others advice, each on a line of its own.
  function notice(kind, lines) {
    const time = new Date().toLocaleTimeString([], {hour: '2-digit', minute: '2-digit', second: '2-digit'});
    state.notice = {kind, lines, time};
  }

  // ---- talking to glimmerward-check ----------------------------------------------------

  async function api(path, body) {
    const init = {headers: {'X-Glimmerward-Key': SECRET}, cache: 'no-store'};
    if (body !== undefined) {
      init.method = 'POST';
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    const response = await fetch(path, init);
    const type = response.headers.get('Content-Type') || '';
    const answer = type.startsWith('application/json') ? await response.json() : {refusal: await response.text()};
    return {status: response.status, answer};
  }

  async function poll() {
    if (!state.inFlight && state.waiting.size === 0 && state.file) {
      const asked = state.epoch;
      try {
        const {status, answer} = await api('/api/state?since=' + encodeURIComponent(state.file.version));
        if (status !== 200) throw new Error(answer.refusal || 'status ' + status);
        if (state.pollFailures) notice('info', ['The settings tool answers again.']);
        state.pollFailures = 0;
        if (asked === state.epoch && !state.inFlight && state.waiting.size === 0 && !answer.unchanged &&
            answer.version !== state.file.version) {
          const was = state.file.version;
          receive(answer);
          notice('warn', [was === ''
            ? 'The settings file is there now; the page shows it.'
            : answer.version === ''
              ? 'The settings file was deleted or moved outside this page. Changes made here will make it again from the release’s defaults.'
              : 'The settings file was changed outside this page (by hand or by another program). The page now shows it as it is.']);
        }
      } catch (error) {
        if (++state.pollFailures === 2) {
          notice('error', ['The page cannot reach glimmerward-check: it may have been closed. ' +
            'Start it again with --page and open the address it shows; changes made here are not written until then.']);
        }
      }
      render(state);
    }
    setTimeout(poll, state.pollFailures > 2 ? 2000 : POLL_MS);
  }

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

  // `label`: the preset applied or the version gone back to, when the request was one, with
  // `words` for its notice.
  function answered(status, answer, label, words) {
    const sent = state.inFlight;
    state.inFlight = null;
    state.epoch++;
    const outcome = answer.outcome;
    if (label && (outcome === 'written' || outcome === 'unchanged')) {
      if (answer.state) receive(answer.state);
      appliedWhole(label, answer.changes || [], outcome, answer.history, words);
    } else if (outcome === 'written' || outcome === 'unchanged') {
      if (answer.state) receive(answer.state);
      if (outcome === 'written') {
        const done = (answer.changes || []).map((change) => change.key + ' = ' + change.after);
        notice('ok', ['Written to the file: ' + (done.length ? done.join('; ') : 'your change') + '.'].concat(
          answer.history ? [answer.history] : []));
      } else if (state.waiting.size === 0) {
        notice('info', ['The file already said so; nothing was written.']);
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
      notice(outcome === 'stale' ? 'warn' : 'error', refusalLines(status, answer, label));
    }
    render(state);
    pump();
  }

  // A refused change in the server's words: its problems, and its advice on a line of its own.
  // `whole`: the request changed no field of its own (a preset, a going back).
  function refusalLines(status, answer, whole) {
    // The server's sentences, each ended with a full stop.
    const sentence = (text) => /[.!?]$/.test(text.trim()) ? text.trim() : text.trim() + '.';
    if (answer.outcome) {
      const lines = ['Not written: ' + (answer.problems || []).map(sentence).join(' ')];
      if (answer.outcome === 'bad-input' && !whole) lines[0] += ' The field shows the value in the file again.';
      if (answer.advice) lines.push('What to do: ' + sentence(answer.advice));
      return lines;
    }
    if (status === 0) {
      return ['Not written: the page cannot reach glimmerward-check (' + answer.refusal + '). It may have been closed; start it again with --page.'];
    }
    return ['Not written: glimmerward-check refused the change (' + status + (answer.refusal ? ': ' + answer.refusal.trim() : '') + ').'];
  }

  // ---- presets --------------------------------------------------------------------------------

  // An action that waits until every change before it is written, and goes alone, as a change
  // does: `request` sends it, `then` takes the answer.
  function whenQuiet(request, then) {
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
  function actionDone() {
    state.inFlight = null;
    state.epoch++;
    render(state);
    pump();
  }

  // A preset applied, or a version gone back to: one undo step for all it changed, and what it
  // changed in the notice. `changes`: the writer's own list of each setting changed, before and
  // after; `words`: {done, same} where the notice's words are not a preset's.
  function appliedWhole(label, changes, outcome, history, words) {
    const parts = new Map();
    for (const change of changes) parts.set(change.key, {before: {value: change.before}, after: {value: change.after}});
    if (outcome === 'written' && parts.size === 0 && words) {
      // A version gone back to may differ from the file in its comments or spacing alone.
      notice('ok', [words.done + ': no setting’s value changed, only the other lines of the file.'].concat(history ? [history] : []));
      return;
    }
    if (outcome !== 'written' || parts.size === 0) {
      notice('info', [(words ? words.same : 'The settings already were those of ' + label) + '; nothing was written.']);
      return;
    }
    state.undo.push({parts, label});
    state.redo.length = 0;
    const shown = [...parts].slice(0, 5).map(([key, part]) => key + ' = ' + part.after.value);
    const more = parts.size - shown.length;
    notice('ok', [(words ? words.done : 'Applied ' + label) + ', ' + parts.size + (parts.size === 1 ? ' setting' : ' settings') + ' changed: ' +
      shown.join('; ') + (more ? '; and ' + more + ' more' : '') + '.', 'Undo takes it back.'].concat(history ? [history] : []));
  }

  async function listPresets() {
    try {
      const {status, answer} = await api('/api/presets');
      if (status === 200) takePresets(answer);
    } catch (error) { /* the poll says when the checker cannot be reached */ }
    render(state);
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
      notice('error', ['Not saved: give the preset a name first.']);
      return render(state);
    }
    const body = {name, replace: Boolean(replace)};
    if (text !== undefined) body.text = text;
    whenQuiet(() => api('/api/presets/save', body), (status, answer) => {
      if (answer.outcome === 'exists') {
        actionDone();
        if (confirm('A preset named “' + name + '” is there already. Replace it with ' +
            (text === undefined ? 'the current settings' : 'the pasted one') + '?')) savePreset(name, text, true);
        return;
      }
      if (answer.outcome === 'written') {
        takePresets(answer);
        notice('ok', ['Saved ' + (text === undefined ? 'the current settings' : 'the pasted preset') + ' as the preset “' + name + '”.']);
        $(text === undefined ? 'preset-name' : 'share-name').value = '';
      } else {
        presetRefusal(status, answer);
      }
      actionDone();
    });
  }

  function applyPreset(name) {
    whenQuiet(() => api('/api/presets/apply', {name, expect: state.file.version}), (status, answer) => {
      answered(status, answer, 'the preset “' + name + '”');
      // Refused: the preset may have gone meanwhile, so the list is asked for again.
      if (answer.outcome !== 'written' && answer.outcome !== 'unchanged') listPresets();
    });
  }

  function deletePreset(name) {
    if (!confirm('Delete the preset “' + name + '”? Its file is removed; the settings in use stay as they are.')) return;
    whenQuiet(() => api('/api/presets/delete', {name}), (status, answer) => {
      if (answer.outcome === 'deleted') {
        if (answer.presets) takePresets(answer);
        else state.presets = state.presets.filter((listed) => listed !== name);
        notice('ok', ['Deleted the preset “' + name + '”.']);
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
        notice('ok', [key === null ? 'The preset “' + name + '” has no key number now.'
          : 'The preset “' + name + '” has key ' + key + ' now.']);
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
    const what = name === undefined ? 'the current settings' : 'the preset “' + name + '”';
    whenQuiet(() => api('/api/share' + (name === undefined ? '' : '?name=' + encodeURIComponent(name))), async (status, answer) => {
      if (status !== 200 || typeof answer.text !== 'string') {
        presetRefusal(status, answer);
        return actionDone();
      }
      try {
        await writeClipboard(answer.text);
        const count = answer.text.split('\n').filter((line) => line.trim() !== '' && !line.startsWith('#')).length;
        notice('ok', ['The share text of ' + what + ' is on the clipboard: ' + count +
          (count === 1 ? ' setting that differs' : ' settings that differ') + ' from the defaults, and no path or name of yours.',
          'Send it to whoever wants this look; they paste it under “Paste a shared preset”.']);
      } catch (error) {
        notice('error', ['The browser did not let the page use the clipboard (' + (error.message || error) + ').']);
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
      return render(state);
    }
    let preview;
    try {
      const {status, answer} = await api('/api/share/preview', {text});
      preview = status === 200 ? answer : {refused: true, problems: refusalLines(status, answer)};
    } catch (error) {
      preview = {refused: true, problems: ['The page cannot reach glimmerward-check (' + (error.message || error) + ').']};
    }
    if (asked !== state.paste.asked) return;
    state.paste.preview = preview;
    state.paste.text = text;
    const name = $('share-name');
    if (!name.dataset.typed) name.value = preview.name || '';
    render(state);
  }

  function applyPaste() {
    const text = state.paste.text;
    if (!state.paste.preview || state.paste.preview.refused) return;
    whenQuiet(() => api('/api/share/apply', {text, expect: state.file.version}), (status, answer) => {
      answered(status, answer, 'the pasted preset');
      previewPaste();
    });
  }

  // ---- history -------------------------------------------------------------------------------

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
    render(state);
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
      return render(state);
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
    render(state);
  }

  // ---- undo and redo -------------------------------------------------------------------------

  function newStep(key) {
    const entry = {parts: new Map([[key, {before: {value: believed(key)}, after: null}]]), label: ''};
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

  function undoOrRedo(kind) {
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
      notice('info', [entry.label ? 'The file already has those values.' : 'The file already says ' + key + ' = ' + believed(key) + '.']);
    } else if (entry.label) {
      notice('info', [(kind === 'undo' ? 'Taking back ' : 'Applying again ') + entry.label + '.']);
    }
    render(state);
  }

  // ---- a player's changes --------------------------------------------------------------------

  // A change from a control; `continuing` marks a drag's `input` events, which form one step.
  function changeFrom(control, key, change, continuing) {
    let step;
    if (state.drag && state.drag.control === control) {
      step = state.drag.step;
    } else {
      endDrag();
      if (!change.reset && change.value === believed(key)) return render(state);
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
    render(state);
  }

  function endDrag() {
    if (!state.drag) return;
    state.drag = null;
    pump();
  }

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
    render(state);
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

  // ---- showing the state ---------------------------------------------------------------------

  const hex2 = (n) => Number(n).toString(16).padStart(2, '0');
  const pickerValue = (channels) => '#' + channels.slice(0, 3).map(hex2).join('');

  // What render last drew from, so that what did not change is not drawn again (a list drawn
  // again would lose the keyboard's place, and a notice would be read out twice).
  const drawn = {file: null, notice: null, presets: null, preview: null, history: null};

  function render(state) {
    if (state.file !== drawn.file) {
      drawFile(state.file);
      drawn.file = state.file;
    }
    if (!state.file && state.unloaded) $('closing').textContent = state.unloaded;
    for (const [key, row] of rows) drawControls(state, row, believed(key));
    drawUndo(state.undo[state.undo.length - 1], state.redo[state.redo.length - 1]);
    if (state.presets !== drawn.presets) {
      drawPresets(state.presets);
      drawn.presets = state.presets;
    }
    if (state.paste.preview !== drawn.preview) {
      drawPaste(state.paste.preview);
      drawn.preview = state.paste.preview;
    }
    if (state.history !== drawn.history) {
      drawHistory(state.history);
      drawn.history = state.history;
    }
    if (state.notice !== drawn.notice) {
      drawNotice(state.notice);
      drawn.notice = state.notice;
    }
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

  function drawUndo(nextUndo, nextRedo) {
    const describe = (entry, side) => {
      const [[key, part]] = entry.parts;
      const change = part[side];
      return 'set ' + key + ' to ' + (change.reset ? 'its default' : change.value);
    };
    $('undo').disabled = !nextUndo;
    $('redo').disabled = !nextRedo;
    $('undo').title = !nextUndo ? 'Nothing to undo'
      : 'Undo (Ctrl+Z): ' + (nextUndo.label ? 'take back ' + nextUndo.label : describe(nextUndo, 'before'));
    $('redo').title = !nextRedo ? 'Nothing to redo'
      : 'Redo (Ctrl+Y): ' + (nextRedo.label ? 'apply ' + nextRedo.label + ' again' : describe(nextRedo, 'after'));
  }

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
      alike.has(name) && el('span', {class: 'problem', text: 'differs only in case from ' +
        alike.get(name).map((other) => '“' + other + '”').join(', ') + ', which Windows does not tell apart'}),
      sharedKey.has(name) && el('span', {class: 'problem', text: 'key ' + state.presetKeys[name] + ' is also carried by ' +
        sharedKey.get(name).map((other) => '“' + other + '”').join(', ') + ', so that key applies ' +
        (sharedKey.get(name).length === 1 ? 'neither' : 'none of them')}),
      keySelect(name),
      button('Apply', 'Apply the preset ' + name, () => applyPreset(name)),
      button('Copy', 'Copy the preset ' + name + ' to share', () => copyToShare(name)),
      button('Delete', 'Delete the preset ' + name, () => deletePreset(name))])));
    $('no-presets').hidden = names.length > 0 || state.presetsUnreadable;
    $('presets-unreadable').hidden = !state.presetsUnreadable;
  }

  // A preset's key number: none, or one that no other preset carries.
  function keySelect(name) {
    const own = state.presetKeys[name];
    const numbers = state.presetFree.concat(own === undefined ? [] : [own]).sort((a, b) => a - b);
    const node = el('select', {class: 'preset-key', 'aria-label': 'Key number of the preset ' + name},
      [el('option', {value: '', text: 'no key'})].concat(numbers.map((n) => el('option', {value: String(n), text: 'key ' + n}))));
    node.value = own === undefined ? '' : String(own);
    node.addEventListener('change', () => setPresetKey(name, node.value === '' ? null : Number(node.value)));
    return node;
  }

  function button(text, label, click) {
    const node = el('button', {type: 'button', 'aria-label': label, text});
    node.addEventListener('click', click);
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
      parts.push(el('p', {class: 'problem', text: preview.refused
        ? 'This is no preset that the page can read:'
        : 'Problems in the pasted text; the game would read the rest, and only that is applied:'}));
      parts.push(el('ul', {}, problems.map((text) => el('li', {class: 'problem', text}))));
    }
    // What a chat or a web page did to the text, undone before it was read.
    if (preview.repaired) parts.push(el('p', {text: preview.repaired[0].toUpperCase() + preview.repaired.slice(1) + '.'}));
    if (!preview.refused) {
      const changes = preview.changes || [];
      if (changes.length === 0) {
        parts.push(el('p', {text: 'It changes nothing: the settings already have these values.'}));
      } else {
        parts.push(el('p', {text: 'Applying it changes ' + changes.length + (changes.length === 1 ? ' setting' : ' settings') +
          ' (nothing is written until you press Apply it):'}));
        parts.push(el('table', {}, [
          el('thead', {}, [el('tr', {}, [el('th', {text: 'Setting'}), el('th', {text: 'Now'}), el('th', {text: 'Then'})])]),
          el('tbody', {}, changes.map((change) => el('tr', {}, [
            el('td', {text: change.key}), el('td', {text: change.now}), el('td', {text: change.then})])))]));
      }
      $('share-apply').disabled = changes.length === 0;
    }
    box.replaceChildren(...parts);
  }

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

  function drawNotice(shown) {
    const status = $('status');
    if (!shown) return status.replaceChildren();
    status.className = 'status ' + shown.kind;
    const lines = shown.lines.map((line, i) => el('span', {class: i ? 'advice' : '', text: line}));
    status.replaceChildren(el('span', {class: 'time', text: shown.time}), ' ', el('span', {class: 'message'}, lines));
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
      render(state);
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

  // ---- search, links, start ------------------------------------------------------------------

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

  function wirePresets() {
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
        notice('error', ['The browser did not let the page read the clipboard (' + (error.message || error) +
          '). Click in the box and press Ctrl+V instead.']);
        return render(state);
      }
      previewPaste();
    });
    $('share-apply').addEventListener('click', applyPaste);
    $('share-name').addEventListener('input', () => { $('share-name').dataset.typed = '1'; });
    $('share-save').addEventListener('click', () => {
      if (state.paste.preview && !state.paste.preview.refused) savePreset($('share-name').value.trim(), state.paste.text);
    });
    window.addEventListener('focus', listPresets);
  }

  // ---- keys ----------------------------------------------------------------------------------

  // The system-wide keys as the checker has them; `on`, when given, switches them first. Keys
  // that another program holds come first.
  async function showKeys(on) {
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
      item.textContent = key.problem ? key.problem : key.key + ': ' + key.does + (key.state === 'off' ? '' : ' (on)');
      return item;
    }));
  }

  function wireKeys() {
    $('keys-on').addEventListener('change', (event) => showKeys(event.target.checked));
    window.addEventListener('focus', () => showKeys());
  }

  function wireHistory() {
    $('history-open').addEventListener('click', () => {
      const open = !state.history.open;
      state.history = {...state.history, open, listing: open ? state.history.listing : null, compares: new Map()};
      render(state);
      listHistory();
    });
  }

  async function start() {
    $('search').addEventListener('input', filter);
    $('undo').addEventListener('click', () => undoOrRedo('undo'));
    $('redo').addEventListener('click', () => undoOrRedo('redo'));
    $('problems').addEventListener('click', follow);
    wirePresets();
    wireHistory();
    wireKeys();
    // Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z) as the buttons, except in a field being typed in,
    // where they keep undoing the typing.
    document.addEventListener('keydown', (event) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      const typing = event.target.matches && event.target.matches('input[type="number"], input[type="search"]');
      const letter = event.key.toLowerCase();
      if (typing || (letter !== 'z' && letter !== 'y')) return;
      event.preventDefault();
      undoOrRedo(letter === 'y' || event.shiftKey ? 'redo' : 'undo');
    });
    if (!SECRET) {
      state.unloaded = 'This address has no key.';
      notice('error', ['Open the page with the whole address that glimmerward-check --page shows, key included.']);
      return render(state);
    }
    try {
      const {status, answer} = await api('/api/state');
      if (status !== 200) throw new Error(answer.refusal || 'status ' + status);
      receive(answer);
      notice('info', ['Each change you make here is written to the settings file at once, and the game picks it up while it runs.']);
      render(state);
      listPresets();
      showKeys();
      if (location.hash) {
        const target = document.querySelector(location.hash.replace(/[^#\w-]/g, ''));
        if (target) target.scrollIntoView({block: 'center'});
      }
    } catch (error) {
      state.unloaded = 'The settings could not be loaded.';
      notice('error', ['glimmerward-check did not give the settings (' + (error.message || error) +
        '). Start it again with --page and open the address it shows.']);
      return render(state);
    }
    setTimeout(poll, POLL_MS);
  }

  start();
})();
