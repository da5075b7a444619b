// Every text the page shows, from the catalog of the language shown: t(key, values) for a
// message, tn(key, count, values) for one whose words follow a count. Messages are whole
// sentences with named placeholders ({name}); a message that the catalog lacks is taken from
// English alone. Numbers and times are the language's, through Intl. The server chooses the
// language; the page follows it without a reload. What the server sends
// already worded (its notes, problems and advice) is shown as it comes.
import en from '../catalog/en.js';

// The catalog shown: the one of the language the server names in its state (useLanguage), English
// until then and for each message a catalog lacks.
let shown = en;

// The code of the language shown ("en"), for what the browser formats in it; a catalog may name
// another language whose way of writing numbers it takes (`numbers`).
export let language = en.code;
export let numbersLanguage = en.numbers || en.code;
let numbers = new Intl.NumberFormat(numbersLanguage);

// Shows the language `code` from now on, loading its catalog (catalog/CODE.js, served beside the
// page); English where it cannot be loaded. Whether the language shown changed.
export async function useLanguage(code) {
  if (code === shown.code) return false;
  let catalog = en;
  if (/^[A-Za-z0-9-]+$/.test(code) && code !== en.code) {
    try {
      catalog = (await import(`../catalog/${code}.js`)).default;
    } catch {
      catalog = en;
    }
  }
  if (catalog === shown) return false;
  shown = catalog;
  language = catalog.code;
  numbersLanguage = catalog.numbers || catalog.code;
  numbers = new Intl.NumberFormat(numbersLanguage);
  return true;
}

// The catalog and forms that hold `key`: the shown language's, else English's.
function formsOf(key) {
  if (Object.hasOwn(shown.messages, key)) return {catalog: shown, forms: shown.messages[key]};
  if (Object.hasOwn(en.messages, key)) return {catalog: en, forms: en.messages[key]};
  return null;
}

// A value put in a message: a number in the language's digits and grouping, anything else as text.
const valueText = (value) => typeof value === 'number' ? numbers.format(value) : String(value);

// `text` with each {name} that `values` has replaced by its value; values that are nodes come
// back as they are, between the pieces of text.
function pieces(text, values) {
  const out = [];
  let rest = text;
  for (let match; (match = /\{([a-z][a-z0-9-]*)\}/i.exec(rest));) {
    const name = match[1];
    out.push(rest.slice(0, match.index));
    out.push(Object.hasOwn(values, name) ? (values[name] instanceof Node ? values[name] : valueText(values[name])) : match[0]);
    rest = rest.slice(match.index + match[0].length);
  }
  out.push(rest);
  return out.filter((piece) => piece !== '');
}

const joined = (parts) => parts.map((part) => part instanceof Node ? part.textContent : part).join('');

// The message `key` with `values` put in; the key itself where no catalog has it, so that a
// missing message shows.
export function t(key, values = {}) {
  const found = formsOf(key);
  return found ? joined(pieces(found.forms[0], values)) : key;
}

// The form of message `key` that `count` takes in its language, with `count` and `values` put in.
export function tn(key, count, values = {}) {
  const found = formsOf(key);
  if (!found) return key;
  const form = found.forms[Math.min(found.catalog.plural(count), found.forms.length - 1)];
  return joined(pieces(form, {...values, count}));
}

// The message `key` as text and nodes, for an element whose placeholders are elements of its own.
export const tParts = (key, values = {}) => {
  const found = formsOf(key);
  return found ? pieces(found.forms[0], values) : [key];
};

// Items as one list in the language ("a, b, c"), or with `type` 'disjunction' as choices ("a or
// b"); beyond `most`, the rest counted.
export function list(items, most = Infinity, type = 'unit') {
  const shownItems = items.slice(0, most);
  if (items.length > shownItems.length) shownItems.push(tn('page.list.more', items.length - shownItems.length));
  return new Intl.ListFormat(language, {type, style: type === 'unit' ? 'short' : 'long'}).format(shownItems);
}

// A date and time, or a time alone, in the language and the player's own time zone.
export const dateTime = (date) => new Intl.DateTimeFormat(language, {dateStyle: 'medium', timeStyle: 'medium'}).format(date);
export const clock = (date) => new Intl.DateTimeFormat(language, {hour: '2-digit', minute: '2-digit', second: '2-digit'}).format(date);

// The page's own markup in the language shown: its lang and direction, each element's
// data-t message (its children marked data-slot go in at their placeholders) and each
// data-t-ATTRIBUTE message as that attribute.
export function wordPage() {
  document.documentElement.lang = shown.code;
  document.documentElement.dir = shown.dir;
  document.title = t('page.title');
  for (const node of document.querySelectorAll('*')) {
    for (const attribute of [...node.attributes]) {
      if (attribute.name.startsWith('data-t-')) node.setAttribute(attribute.name.slice('data-t-'.length), t(attribute.value));
    }
    if (!node.dataset.t) continue;
    const slots = {};
    for (const slot of node.querySelectorAll(':scope > [data-slot]')) slots[slot.dataset.slot] = slot;
    node.replaceChildren(...tParts(node.dataset.t, slots));
  }
}
