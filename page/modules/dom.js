// Small helpers that every view of the page builds with.

export const $ = (id) => document.getElementById(id);

// An element with attributes (`text` its text, `class` its classes) and children; text goes in as
// text, never as markup.
export function el(tag, props, children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(props || {})) {
    if (name === 'text') node.textContent = value;
    else if (name === 'class') node.className = value;
    else node.setAttribute(name, value);
  }
  for (const child of children || []) if (child) node.append(child);
  return node;
}

export function button(text, label, click) {
  const node = el('button', {type: 'button', 'aria-label': label, text});
  node.addEventListener('click', click);
  return node;
}
