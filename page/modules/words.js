// Every text the page shows, from the catalog of the language shown: t(key, values) for a
// message, tn(key, count, values) for one whose words follow a count. Messages are whole
// sentences with named placeholders ({name}); a message that the catalog lacks is taken from
// English alone. Numbers and times are the language's, through Intl. What the server sends
// already worded (its notes, problems and advice) is shown as it comes.
import en from '../catalog/en.js';

// The catalogs the page carries; a language without one is shown in English.
const catalogs = [en];

function catalogFor(languages) {
  for (const wanted of languages) {
    const base = wanted.toLowerCase().split('-')[0];
    const found = catalogs.find((catalog) => catalog.code.toLowerCase() === wanted.toLowerCase()) ||
      catalogs.find((catalog) => catalog.code.toLowerCase().split('-')[0] === base);
    if (found) return found;
  }
  return en;
}

const shown = catalogFor(navigator.languages || [navigator.language || 'en']);

// The code of the language shown ("en"), for what the browser formats in it; a catalog may name
// another language whose way of writing numbers it takes (`numbers`).
export const language = shown.code;
export const numbersLanguage = shown.numbers || shown.code;

// The catalog and forms that hold `key`: the shown language's, else English's.
function formsOf(key) {
  if (Object.hasOwn(shown.messages, key)) return {catalog: shown, forms: shown.messages[key]};
  if (Object.hasOwn(en.messages, key)) return {catalog: en, forms: en.messages[key]};
  return null;
}

const numbers = new Intl.NumberFormat(numbersLanguage);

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
