// The page's own words, one table per language (text/en.js, text/de.js, ...): the language
// is `lang=xx` in the address's fragment, English where none is given or a word is missing.
// The program's own 640 x 350 page is not translated.
"use strict";

const EVOFIELD_TEXT = {};

function evofieldLanguage() {
  const m = /(?:^#|&)lang=([a-z]{2})(?:&|$)/.exec(location.hash);
  return m && EVOFIELD_TEXT[m[1]] ? m[1] : "en";
}

function evofieldText(key) {
  const table = EVOFIELD_TEXT[evofieldLanguage()] || {};
  if (key in table) return table[key];
  return key in EVOFIELD_TEXT.en ? EVOFIELD_TEXT.en[key] : key;
}

// Every element with data-text="key" gets that key's words; data-text-label its
// aria-label, data-text-title its title.
function applyText(root) {
  document.documentElement.lang = evofieldLanguage();
  for (const e of root.querySelectorAll("[data-text]")) e.textContent = evofieldText(e.dataset.text);
  for (const e of root.querySelectorAll("[data-text-label]"))
    e.setAttribute("aria-label", evofieldText(e.dataset.textLabel));
  for (const e of root.querySelectorAll("[data-text-title]"))
    e.title = evofieldText(e.dataset.textTitle);
}
