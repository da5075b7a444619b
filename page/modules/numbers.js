// Numbers as the player writes them, in the language shown, and as the settings file takes
// them, always with the point. Nothing here guesses: a text that could mean two numbers (a
// comma where the language has none, a point before three digits where it may group
// thousands) is no number, so that no value is ever written ten or a thousand times too large.

// The decimal and grouping separators of `language`, as Intl writes its numbers.
export function separators(language) {
  const parts = new Intl.NumberFormat(language).formatToParts(12345.5);
  const part = (type) => (parts.find((found) => found.type === type) || {value: ''}).value;
  return {decimal: part('decimal') || '.', group: part('group')};
}

// A value text from the file ("1.5") as the player reads it in `language` ("1,5").
export const shownNumber = (text, language) => text.replace('.', separators(language).decimal);

// What the player wrote, read in `language`: {value} with the text the file takes (the point
// as its decimal separator), or {problem, mark} with the separator at fault, if one, and the
// problem one of
//   'empty'
//   'not-a-number'        letters, or no digit at all
//   'several-separators'  more than one point, comma or group (1.500,5)
//   'grouping'            a separator that is not the language's decimal one (1,5 in English)
//   'maybe-grouping'      a point before exactly three digits where the decimal one is another
//                         (1.500 in German: a thousand five hundred, or one and a half?)
export function readNumber(written, language) {
  const text = written.trim();
  if (text === '') return {problem: 'empty'};
  const {decimal} = separators(language);
  // A sign, digits with what may separate them, and an exponent.
  const parts = /^([-+]?)([0-9]*(?:[^0-9eE+-][0-9]*)*)([eE][-+]?[0-9]+)?$/u.exec(text);
  if (!parts || !/[0-9]/.test(parts[2])) return {problem: 'not-a-number'};
  const [, sign, digits, exponent = ''] = parts;
  const marks = digits.match(/[^0-9]/gu) || [];
  if (marks.some((mark) => /\p{L}/u.test(mark))) return {problem: 'not-a-number'};
  if (marks.length > 1) return {problem: 'several-separators', mark: marks[1]};
  if (marks.length === 1) {
    const mark = marks[0];
    if (mark !== '.' && mark !== decimal) return {problem: 'grouping', mark};
    if (mark === '.' && decimal !== '.' && /\.[0-9]{3}$/.test(digits)) return {problem: 'maybe-grouping', mark};
  }
  return {value: sign + digits.replace(marks[0] || '.', '.') + exponent};
}

// Digits of a point-form number as a whole number scaled by 10^places.
function scaled(text, places) {
  const [whole, fraction = ''] = text.replace(/^[-+]/, '').split('.');
  const magnitude = BigInt((whole || '0') + fraction.padEnd(places, '0'));
  return text.startsWith('-') ? -magnitude : magnitude;
}

const placesOf = (text) => (text.split('.')[1] || '').length;

// A number text with or without an exponent ("1e-4") as plain decimal digits ("0.0001"); none
// for a text that is no decimal number.
function plain(text) {
  const parts = /^([-+]?)([0-9]*)(?:\.([0-9]*))?(?:[eE]([-+]?[0-9]+))?$/.exec(text);
  if (!parts || !/[0-9]/.test(parts[2] + (parts[3] || ''))) return null;
  const [, sign, whole, fraction = '', exponent = '0'] = parts;
  const digits = whole + fraction;
  const point = whole.length + Number(exponent);  // where the point goes among `digits`
  const padded = point < 0 ? '0'.repeat(-point) + digits : digits.padEnd(point, '0');
  const at = Math.max(point, 0);
  const decimal = (padded.slice(0, at) || '0') + (padded.length > at ? '.' + padded.slice(at) : '');
  return (sign === '-' ? '-' : '') + decimal;
}

// The next multiple of `step` above (direction 1) or below (-1) the value `text`, both texts of
// the file's form, counted exactly as the browser steps a number field without a minimum; none
// for a text that is no plain decimal number.
export function stepNumber(written, stepText, direction) {
  const text = plain(written);
  const step = plain(stepText);
  if (text === null || step === null) return null;
  const places = Math.max(placesOf(text), placesOf(step));
  const value = scaled(text, places);
  const size = scaled(step, places);
  if (size <= 0n) return null;
  // The whole steps below (or at) the value, rounded towards minus infinity as BigInt does not.
  const floor = value / size - (value % size < 0n ? 1n : 0n);
  const onStep = value % size === 0n;
  const steps = direction > 0 ? floor + 1n : onStep ? floor - 1n : floor;
  const result = steps * size;
  const digits = (result < 0n ? -result : result).toString().padStart(places + 1, '0');
  const whole = digits.slice(0, digits.length - places);
  const fraction = digits.slice(digits.length - places).replace(/0+$/, '');
  return (result < 0n ? '-' : '') + whole + (fraction ? '.' + fraction : '');
}
