// The listing, drawn only where it is seen, the panel of the chosen blocks,
// and the lists of findings and changes. A line with findings is taller:
// each finding's text wraps below it, in rows of the listing's width.
const listingBox = document.getElementById("listing"), spacer = document.getElementById("spacer");
const info = document.getElementById("info");
const listing = A.listing;
const findingLines = Array.from(A.findingsOf.keys()).sort((x, y) => x - y);
const HINT = "Наведите указатель на перемещение или щёлкните строку программы.";

function layOut(again = true) {
  const l = state.listing;
  l.laidOutWidth = listingBox.clientWidth;
  // The texts are measured in the listing's font; a finding wraps at any
  // character, so its rows are its width over the room it has (with a
  // character to spare for the last one that does not fit).
  const measure = document.createElement("canvas").getContext("2d");
  measure.font = getComputedStyle(listingBox).font;
  const charWidth = measure.measureText("0").width || 8;
  l.saysWidth = Math.max(16 * charWidth, listingBox.clientWidth - 4 - 9 * charWidth);
  const rowsOf = (text) => Math.max(1, Math.ceil(measure.measureText(text).width / (l.saysWidth - 2 * charWidth)));
  l.rowsBefore = new Int32Array(findingLines.length + 1);  // the wrapped rows of the finding lines before the k-th
  findingLines.forEach((line, k) => {
    let rows = 0;
    for (const f of A.findingsOf.get(line)) rows += rowsOf(Format.finding(f));
    l.rowsBefore[k + 1] = l.rowsBefore[k] + rows;
  });
  spacer.style.height = top(listing.length + 1) + "px";
  l.shownRows = "";
  if (again && listingBox.clientWidth !== l.laidOutWidth) layOut(false);  // the height brought or took a scroll bar
}
function findingIndex(line) {  // finding lines before `line`
  let lo = 0, hi = findingLines.length;
  while (lo < hi) { const m = (lo + hi) >> 1; if (findingLines[m] < line) lo = m + 1; else hi = m; }
  return lo;
}
function top(line) { return (line - 1 + state.listing.rowsBefore[findingIndex(line)]) * LINE_HEIGHT; }
function lineAtHeight(y) {  // the line shown at a height of the listing
  let lo = 1, hi = Math.max(1, listing.length);
  while (lo < hi) { const m = (lo + hi + 1) >> 1; if (top(m) <= y) lo = m; else hi = m - 1; }
  return lo;
}
function selectedLines() {
  const out = [];
  if (state.selected) for (let b = state.selected.first; b < state.selected.end; b++) if (out[out.length - 1] !== A.lines[b]) out.push(A.lines[b]);
  return out;
}
function renderListing() {
  const first = Math.max(1, lineAtHeight(listingBox.scrollTop) - 20);
  const end = Math.min(listing.length + 1, lineAtHeight(listingBox.scrollTop + listingBox.clientHeight) + 20);
  const chosen = new Set(selectedLines());
  const shown = first + " " + end + " " + Array.from(chosen).join(",");
  if (shown === state.listing.shownRows) return;  // rows stay as they are while the same lines show
  state.listing.shownRows = shown;
  const rows = document.createDocumentFragment();
  for (let line = first; line < end; line++) {
    const row = document.createElement("div");
    row.className = "row" + (A.findingsOf.has(line) ? " finding" : "") + (chosen.has(line) ? " selected" : "") +
                    (changedLines.has(line) ? " changed" : "");
    row.style.top = top(line) + "px";
    row.dataset.line = line;
    const text = document.createElement("div"), no = document.createElement("span");
    text.className = "text";
    no.className = "no"; no.textContent = line;
    text.append(no, listing[line - 1]);
    row.append(text);
    for (const f of A.findingsOf.get(line) || []) {
      const says = document.createElement("div");
      says.className = "says " + f.severity; says.textContent = Format.finding(f);
      says.style.width = state.listing.saysWidth + "px";
      row.append(says);
    }
    rows.append(row);
  }
  spacer.replaceChildren(rows);
}
function scrollToLine(line) {
  const at = top(line);
  if (at < listingBox.scrollTop || at + LINE_HEIGHT > listingBox.scrollTop + listingBox.clientHeight) {
    listingBox.scrollTop = Math.max(0, at - listingBox.clientHeight / 2);
  }
}

// --- the chosen blocks: what they are and what they made
function describeBlocks(p, first, end) {
  for (let b = first; b < end && b < first + 20; b++) {
    const head = document.createElement("div"), name = document.createElement("b");
    name.textContent = "Строка " + p.lines[b];
    head.append(name, " \u2014 " + Format.blockWhat(p, b));
    const text = document.createElement("pre");
    text.textContent = p.listing[p.lines[b] - 1] !== undefined ? p.listing[p.lines[b] - 1] : "";
    const records = document.createElement("pre");
    records.textContent = Format.records(p, b) || "(записей нет)";
    info.append(head, text, records);
    for (const f of p.findingsOf.get(p.lines[b]) || []) {
      const says = document.createElement("div");
      says.className = "finding"; says.textContent = f.text + " [" + f.code + "]";
      info.append(says);
    }
  }
}
function heading(text) { const h = document.createElement("h3"); h.textContent = text; info.append(h); }
function describe() {
  info.replaceChildren();
  const { selected, selectedMended } = state;
  if (!selected && !selectedMended) { info.textContent = HINT; return; }
  const change = selected && changedLines.get(A.lines[selected.first]);
  if (change && M) heading("Исходная программа");
  if (selected) describeBlocks(A, selected.first, selected.end);
  if (change && M) {
    heading("Исправленная копия " + DATA.mendedName + (change[2] > 0
      ? ": строки " + change[1] + (change[2] > 1 ? "\u2013" + (change[1] + change[2] - 1) : "") : ": строка убрана"));
    if (selectedMended) describeBlocks(M, selectedMended[0], selectedMended[1]);
    for (const note of change[3]) {
      const says = document.createElement("div");
      says.textContent = note;
      info.append(says);
    }
  }
}
// Chooses the blocks [first, end) of the original (none when first >= end)
// and, for a changed line, the mended copy's blocks made of it.
function select(first, end, scroll) {
  state.selected = first < end ? { first, end } : null;
  state.selectedMended = null;
  const change = state.selected && M && changedLines.get(A.lines[first]);
  if (change && change[2] > 0) {
    const [m0] = Data.blocksOfLine(M, change[1]), [, m1] = Data.blocksOfLine(M, change[1] + change[2] - 1);
    if (m0 < m1) state.selectedMended = [m0, m1];
  }
  describe();
  if (state.selected && scroll) scrollToLine(A.lines[first]);
  renderListing();
  drawOver();
}
function selectLine(line) {
  const [first, end] = Data.blocksOfLine(A, line);
  state.pinned = first < end;
  select(first, end, false);
}

// --- the heading, the findings, the changes and the note
const SEVERITY_LABELS = { error: "ошибка", warning: "предупреждение", note: "заметка" };
function setUpHeading() {
  document.getElementById("title").textContent = Format.title(DATA, A, M);
  document.title = DATA.name + " \u2014 Kvadrix";
  document.getElementById("note").textContent = Format.note(DATA, A, M) + (STOCK ? " " + Format.stock(STOCK) + "." : "");
  if (!M) document.getElementById("mended-layer").style.display = "none";
  if (!STOCK) document.getElementById("stock-layer").style.display = "none";
}
// The findings, each labelled and coloured by its severity, and a filter by
// severity and by code above them.
function setUpFindings() {
  const list = document.getElementById("findings"), filter = document.createElement("div");
  filter.id = "finding-filter";
  const severityBoxes = {}, codeChoice = document.createElement("select");
  for (const severity of Object.keys(SEVERITY_LABELS)) {
    const label = document.createElement("label"), box = document.createElement("input");
    box.type = "checkbox"; box.checked = true; box.id = "show-" + severity;
    label.append(box, " " + SEVERITY_LABELS[severity]);
    filter.append(label);
    severityBoxes[severity] = box;
  }
  codeChoice.id = "show-code";
  codeChoice.append(new Option("все коды", ""));
  for (const code of [...new Set(DATA.original.findings.map((f) => f[1]))].sort()) codeChoice.append(new Option(code, code));
  filter.append(codeChoice);
  list.append(filter);
  const hide = () => {
    for (const item of list.querySelectorAll("div[data-code]")) {
      item.hidden = !severityBoxes[item.dataset.severity].checked || (codeChoice.value !== "" && codeChoice.value !== item.dataset.code);
    }
  };
  for (const control of [...Object.values(severityBoxes), codeChoice]) control.addEventListener("change", hide);
  for (const [line, code, text, severity] of DATA.original.findings) {
    const item = document.createElement("div"), label = document.createElement("b");
    item.className = severity; item.dataset.code = code; item.dataset.severity = severity;
    label.textContent = SEVERITY_LABELS[severity];
    item.append(label, "Строка " + line + ": " + text + " [" + code + "]");
    item.addEventListener("click", () => { selectLine(line); scrollToLine(line); });
    list.append(item);
  }
  if (DATA.original.findings.length === 0) list.style.display = "none";
}
function setUpChanges() {
  const list = document.getElementById("changes");
  for (const change of DATA.changes || []) {
    const item = document.createElement("div");
    item.textContent = Format.change(change);
    item.dataset.line = change[0];
    item.addEventListener("click", () => { selectLine(change[0]); scrollToLine(change[0]); renderListing(); });
    list.append(item);
  }
  if (!M) list.style.display = "none";
}
function setUpListing() {
  listingBox.addEventListener("scroll", renderListing);
  listingBox.addEventListener("click", (e) => {
    const row = e.target.closest(".row");
    if (row) selectLine(Number(row.dataset.line));
  });
  // A listing that becomes narrower or wider (a scroll bar, the window) is laid out again.
  new ResizeObserver(() => {
    if (listingBox.clientWidth === state.listing.laidOutWidth) return;
    layOut();
    renderListing();
  }).observe(listingBox);
}
