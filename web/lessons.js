// A lesson beside the program: `#lesson=N&step=K` in the address opens lesson N's text
// with its steps as buttons, plays step K's script (the settings typed as a person would)
// while the session is recorded, and "Hand in" downloads the student's hand-in file. Also
// the About panel, reachable from every lesson.
"use strict";

// The lesson pack as the site holds it (lessons/NN-name/lesson.md and stepK.script).
const kLessons = [
  {dir: "01-mutation", steps: 3},
  {dir: "02-the-hunt", steps: 3},
  {dir: "03-fitness-weights", steps: 3},
  {dir: "04-selection-off", steps: 2},
  {dir: "05-your-project", steps: 2},
];

const lessonState = {lesson: 0, step: 0, questions: []};

function lessonById(id) {
  return document.getElementById(id);
}

function fillIn(template, values) {
  return template.replace(/\{(\w+)\}/g, (all, name) => (name in values ? values[name] : all));
}

function escapeLessonHtml(s) {
  return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// The few marks the lessons use: headings, paragraphs, lists, **bold**, `code`, links.
// A link to a step of a lesson becomes that step's button.
function lessonInline(text, folder) {
  let html = escapeLessonHtml(text);
  html = html.replace(/`([^`]+)`/g, "<code>$1</code>");
  html = html.replace(/\*\*([^*]+)\*\*/g, "<strong>$1</strong>");
  html = html.replace(/\[([^\]]+)\]\(([^)\s]+)\)/g, (all, label, href) => {
    const step = /index\.html#lesson=(\d+)&amp;step=(\d+)$/.exec(href);
    if (step) {
      return `<button type="button" class="step-link" data-lesson="${step[1]}" data-step="${step[2]}">${label}</button>`;
    }
    const target = /^[a-z]+:/.test(href) || href.startsWith("/") ? href : folder + href;
    return `<a href="${target}">${label}</a>`;
  });
  return html;
}

function lessonHtml(markdown, folder) {
  const out = [];
  let list = null;  // "ul" or "ol"
  let item = null;
  let para = [];
  let section = "";
  const questions = [];
  const flushPara = () => {
    if (para.length) out.push("<p>" + lessonInline(para.join(" "), folder) + "</p>");
    para = [];
  };
  const flushItem = () => {
    if (item !== null) {
      out.push("<li>" + lessonInline(item, folder) + "</li>");
      if ((section === "Questions" || section === evofieldText("questionsHeading")) && list === "ol")
        questions.push(item);
    }
    item = null;
  };
  const closeList = () => {
    flushItem();
    if (list) out.push(`</${list}>`);
    list = null;
  };
  for (const line of markdown.split("\n")) {
    const heading = /^(#{1,3}) (.*)$/.exec(line);
    const bullet = /^- (.*)$/.exec(line);
    const numbered = /^\d+\. (.*)$/.exec(line);
    if (heading) {
      flushPara();
      closeList();
      const level = heading[1].length + 1;  // the page's own h1 stays the program's
      section = heading[2];
      out.push(`<h${level}>${lessonInline(heading[2], folder)}</h${level}>`);
    } else if (bullet || numbered) {
      flushPara();
      const kind = bullet ? "ul" : "ol";
      if (list !== kind) {
        closeList();
        out.push(`<${kind}>`);
        list = kind;
      }
      flushItem();
      item = (bullet || numbered)[1];
    } else if (/^\s+\S/.test(line) && item !== null) {
      item += " " + line.trim();
    } else if (line.trim() === "") {
      flushPara();
      if (list) closeList();
    } else {
      if (list) closeList();
      para.push(line.trim());
    }
  }
  flushPara();
  closeList();
  return {html: out.join("\n"), questions};
}

function lessonFolder(lesson) {
  return "lessons/" + kLessons[lesson - 1].dir + "/";
}

async function fetchText(path) {
  const response = await fetch(path);
  if (!response.ok) throw new Error(path + ": " + response.status);
  return response.text();
}

function stepButtons(lesson, step) {
  const nav = lessonById("lesson-steps");
  nav.textContent = "";
  for (let k = 1; k <= kLessons[lesson - 1].steps; ++k) {
    const b = document.createElement("button");
    b.type = "button";
    b.dataset.step = String(k);
    b.textContent = fillIn(evofieldText("stepButton"), {step: k});
    if (k === step) b.setAttribute("aria-current", "step");
    b.addEventListener("click", () => openStep(lesson, k));
    nav.appendChild(b);
  }
}

function answerForm(questions) {
  const box = lessonById("lesson-questions");
  box.textContent = "";
  questions.forEach((q, i) => {
    const id = "answer-q" + (i + 1);
    const label = document.createElement("label");
    label.htmlFor = id;
    label.textContent = fillIn(evofieldText("question"), {n: i + 1}) + ": " + q.replace(/[*`]/g, "");
    const area = document.createElement("textarea");
    area.id = id;
    area.rows = 2;
    area.dataset.answer = "q" + (i + 1);
    box.append(label, area);
  });
}

function lessonAddress(lesson, step) {
  const lang = evofieldLanguage();
  return "#lesson=" + lesson + "&step=" + step + (lang !== "en" ? "&lang=" + lang : "");
}

// Opens lesson N at step K: its text beside the program, and a fresh program playing the
// step's script while it records the session.
async function openStep(lesson, step) {
  const panel = lessonById("lesson");
  panel.hidden = false;
  document.body.classList.add("with-lesson");
  lessonState.lesson = lesson;
  lessonState.step = step;
  if (location.hash !== lessonAddress(lesson, step)) history.replaceState(null, "", lessonAddress(lesson, step));
  const folder = lessonFolder(lesson);
  const content = lessonById("lesson-text");
  if (content.dataset.lesson !== String(lesson)) {
    content.textContent = evofieldText("lessonLoading");
    try {
      // The lesson in the page's language where the pack has it (lesson.de.md), else English.
      const lang = evofieldLanguage();
      let markdown;
      try {
        markdown = await fetchText(folder + (lang === "en" ? "lesson.md" : "lesson." + lang + ".md"));
      } catch (x) {
        markdown = await fetchText(folder + "lesson.md");
      }
      const made = lessonHtml(markdown, folder);
      content.innerHTML = made.html;
      content.dataset.lesson = String(lesson);
      lessonState.questions = made.questions;
      answerForm(made.questions);
      for (const b of content.querySelectorAll("button.step-link")) {
        b.addEventListener("click", () => openStep(Number(b.dataset.lesson), Number(b.dataset.step)));
      }
    } catch (x) {
      content.textContent = String(x.message || x);
    }
  }
  stepButtons(lesson, step);
  lessonById("lesson-status").textContent = "";
  let script = "";
  try {
    script = await fetchText(folder + "step" + step + ".script");
  } catch (x) {
    lessonById("lesson-status").textContent = String(x.message || x);
  }
  start({record: true, script});
}

function collectAnswers() {
  const answers = [];
  for (const id of ["claim", "evidence", "reasoning"])
    answers.push({id, text: lessonById("answer-" + id).value});
  for (const area of lessonById("lesson-questions").querySelectorAll("textarea"))
    answers.push({id: area.dataset.answer, text: area.value});
  return answers;
}

async function handIn() {
  const said = lessonById("lesson-status");
  const name = lessonById("handin-name").value.trim();
  if (!name) {
    said.textContent = evofieldText("handInNeedsName");
    lessonById("handin-name").focus();
    return;
  }
  const session = typeof sessionText === "function" ? sessionText() : "";
  if (!session) {
    said.textContent = evofieldText("handInNoSession");
    return;
  }
  said.textContent = evofieldText("handInMaking");
  lessonById("handin").disabled = true;
  try {
    const done = await runInWorker(["--replay", "/session.ses", "--generations", "/generations.csv"],
                                   {"/session.ses": session}, ["/generations.csv"]);
    const table = done.files["/generations.csv"];
    if (done.code !== 0 || table === undefined) {
      said.textContent = fillIn(evofieldText("handInFailed"), {reason: done.err.trim() || done.code});
      return;
    }
    const h = makeHandin(name, lessonState.lesson, lessonState.step, collectAnswers(), session, table);
    const file = handinFileName(name);
    const a = document.createElement("a");
    a.download = file;
    a.href = URL.createObjectURL(new Blob([JSON.stringify(h) + "\n"], {type: "application/json"}));
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    const generations = table.split("\n").slice(1).filter((row) => row && row.split(",")[2] !== "0").length;
    said.textContent = fillIn(evofieldText("handInDone"), {file, generations});
  } finally {
    lessonById("handin").disabled = false;
  }
}

function buildAbout() {
  const about = lessonById("about");
  if (!about) return;
  const parts = [["aboutSeeTitle", "aboutSee", "images/running.png", "aboutPictureRunning"],
                 ["aboutGenesTitle", "aboutGenes"],
                 ["aboutFitnessTitle", "aboutFitness"],
                 ["aboutWatchTitle", "aboutWatch"],
                 ["aboutTryTitle", "aboutTry", "images/setup-screen.png", "aboutPictureSetup"]];
  about.textContent = "";
  const summary = document.createElement("summary");
  summary.textContent = evofieldText("about");
  about.appendChild(summary);
  for (const [title, body, picture, alt] of parts) {
    const h = document.createElement("h3");
    h.textContent = evofieldText(title);
    const p = document.createElement("p");
    p.textContent = evofieldText(body);
    about.append(h, p);
    if (picture) {
      const img = document.createElement("img");
      img.src = picture;
      img.alt = evofieldText(alt);
      img.width = 320;
      about.appendChild(img);
    }
  }
}

function wireLesson() {
  applyText(document);
  buildAbout();
  lessonById("handin").addEventListener("click", handIn);
  lessonById("lesson-about").addEventListener("click", () => {
    const about = lessonById("about");
    about.open = true;
    about.scrollIntoView();
    about.querySelector("summary").focus();
  });
}

// Called by the page before its first start: true when the address opens a lesson, which
// then starts the program itself.
function evofieldLessonStart() {
  wireLesson();
  const m = /(?:^#|&)lesson=(\d+)&step=(\d+)(?:&|$)/.exec(location.hash);
  if (!m) return false;
  const lesson = Number(m[1]);
  const step = Number(m[2]);
  if (lesson < 1 || lesson > kLessons.length || step < 1 || step > kLessons[lesson - 1].steps) {
    lessonById("lesson").hidden = false;
    lessonById("lesson-status").textContent = fillIn(evofieldText("lessonMissing"), {lesson, step});
    return false;
  }
  openStep(lesson, step);
  return true;
}
