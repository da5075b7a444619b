// The bar kept in view: undo and redo, with Ctrl+Z and Ctrl+Y, and the notice of what happened last.
import {$, el} from './dom.js';
import {onRender, state, undoOrRedo} from './state.js';
import {t} from './words.js';

// A button's title: what its next step does. `kind`: 'undo' or 'redo'; `side`: the change it makes.
function stepTitle(kind, entry, side) {
  if (!entry) return t(`page.${kind}.nothing`);
  if (entry.whole) return t(`page.${kind}.title.${entry.whole.kind}`, entry.whole);
  const [[key, part]] = entry.parts;
  const change = part[side];
  return change.reset ? t(`page.${kind}.title-default`, {key}) : t(`page.${kind}.title-value`, {key, value: change.value});
}

function drawUndo(nextUndo, nextRedo) {
  $('undo').disabled = !nextUndo;
  $('redo').disabled = !nextRedo;
  $('undo').title = stepTitle('undo', nextUndo, 'before');
  $('redo').title = stepTitle('redo', nextRedo, 'after');
}

function drawNotice(shown) {
  const status = $('status');
  if (!shown) return status.replaceChildren();
  status.className = 'status ' + shown.kind;
  const lines = shown.lines.map((line, i) => el('span', {class: i ? 'advice' : '', text: line}));
  status.replaceChildren(el('span', {class: 'time', text: shown.time}), ' ', el('span', {class: 'message'}, lines));
}

// The notice drawn last, so that it is not read out twice.
let drawnNotice = null;

export function wireBar() {
  $('undo').addEventListener('click', () => undoOrRedo('undo'));
  $('redo').addEventListener('click', () => undoOrRedo('redo'));
  // Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z) as the buttons, except in a field being typed in,
  // where they keep undoing the typing.
  document.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    const typing = event.target.matches && event.target.matches('input.num, input[type="search"]');
    const letter = event.key.toLowerCase();
    if (typing || (letter !== 'z' && letter !== 'y')) return;
    event.preventDefault();
    undoOrRedo(letter === 'y' || event.shiftKey ? 'redo' : 'undo');
  });
  onRender(() => drawUndo(state.undo[state.undo.length - 1], state.redo[state.redo.length - 1]));
}

// The notice comes last of all that is drawn.
export function wireNotice() {
  onRender(() => {
    if (state.notice === drawnNotice) return;
    drawNotice(state.notice);
    drawnNotice = state.notice;
  });
}
