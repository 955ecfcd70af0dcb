// What the user does: the layers, the pointer, the wheel, the keys and the
// buttons, the search, measuring, and stepping and playing the tool.
const statusBox = document.getElementById("status"), measuredBox = document.getElementById("measured");
const clockBox = document.getElementById("clock"), playButton = document.getElementById("play");
const searchBox = document.getElementById("search"), found = document.getElementById("found");

// --- what the pointer points at, in the original's moves shown
function pickAt(px, py) {
  const v = state.view, [wu, wv] = Geometry.placeAt(v, px, py);
  const tolerance = POINT_TOLERANCE / v.scale, tie = TIE / v.scale;
  const prefer = state.selected && state.pinned ? state.selected.first : state.hovered;
  const picked = Pick.nearestMove(A, shownStyles(A), wu, wv, tolerance, tie, prefer);
  return picked.move < 0 ? null : Pick.pointOfMove(A, picked, wu, wv, tolerance, tie);
}

// --- measuring: two points of the path, each a point of the move picked
function setMeasuring(on) {
  state.measuring = on;
  state.measured = [];
  document.getElementById("measure").classList.toggle("on", on);
  measuredBox.style.display = on ? "block" : "none";
  measuredBox.textContent = on ? Format.measure([]) : "";
  drawOver();
}
function measureAt(px, py) {
  const at = pickAt(px, py);
  if (!at) { measuredBox.textContent = Format.NOTHING_TO_MEASURE; return; }
  if (state.measured.length === 2) state.measured = [];
  state.measured.push(at);
  measuredBox.textContent = Format.measure(state.measured);
  drawOver();
}

// --- the search: a line number, an N-number (N25), or a text of the listing
function search(query) {
  if (query.trim() === "") return 0;
  const line = Search.line(query, listing, state.searchedFrom);
  found.textContent = line > 0 ? "строка " + line : "не найдено";
  if (line > 0) {
    state.searchedFrom = line;
    selectLine(line);
    scrollToLine(line);
    renderListing();
  }
  return line;
}

// --- the tool: a step moves it to a block's end, play along the path
// A block chosen by a click, the listing or the search is where the tool goes on from.
function toolStart() {
  const { tool, selected, pinned } = state;
  if (pinned && selected && (!tool.shown || selected.end - 1 !== tool.at.block)) return { block: selected.end - 1, fraction: 1 };
  return tool.at;
}
function moveTool(at) {
  const tool = state.tool, block = at.block;
  tool.at = at;
  tool.shown = true;
  if (!state.selected || state.selected.first !== block || state.selected.end !== block + 1) {
    state.pinned = true;
    select(block, block + 1, true);
  }
  const time = Timing.timeAt(timing().clock, at);
  clockBox.textContent = Format.clock(at, A.blockCount, A.lines[block], time, RAPID_RATE, MACHINE_TIME && MACHINE_TIME.profile);
  clockBox.style.display = "block";
  drawOver();
}
function step(direction) {
  play(false);
  if (A.blockCount > 0) moveTool(Timing.stepped(toolStart(), direction, A.blockCount));
}
function stepTo(at) {
  play(false);
  if (A.blockCount > 0) moveTool(at);
}
function play(on) {
  const tool = state.tool;
  if (on === tool.playing || A.blockCount === 0) return;
  tool.playing = on;
  playButton.classList.toggle("on", on);
  playButton.textContent = on ? "\u275a\u275a Пауза" : "\u25b6 Пуск";
  if (!on) return;
  const from = toolStart();
  moveTool(Timing.atEnd(from, A.blockCount) ? { block: 0, fraction: 0 } : from);
  tool.lastFrame = performance.now();
  requestAnimationFrame(playFrame);
}
function playFrame(now) {
  const tool = state.tool;
  if (!tool.playing) return;
  const seconds = Math.min(0.1, Math.max(0, now - tool.lastFrame) / 1000);  // a hidden page does not jump ahead
  tool.lastFrame = now;
  moveTool(Timing.advanced(playTimes(tool.speed), tool.at, seconds));
  if (Timing.atEnd(tool.at, A.blockCount)) play(false); else requestAnimationFrame(playFrame);
}

// --- the pointer, the wheel and the keys
function onPress(e) { state.drag = { x: e.clientX, y: e.clientY, moved: false, turn: state.view.name === "3d" && !e.shiftKey }; }
function onRelease(e) {
  const drag = state.drag;
  if (drag && !drag.moved && e.target === canvas) {
    const r = canvas.getBoundingClientRect();
    if (state.measuring) {
      measureAt(e.clientX - r.left, e.clientY - r.top);
    } else {
      const at = pickAt(e.clientX - r.left, e.clientY - r.top);
      state.pinned = at !== null;
      if (at) select(at.block, at.block + 1, true); else select(0, 0, false);
    }
  }
  state.drag = null;
  viewBox.classList.remove("dragging");
}
function onPointerMove(e) {
  const drag = state.drag;
  if (drag && (e.buttons & 1)) {
    const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
    if (drag.moved || Math.abs(dx) + Math.abs(dy) > 3) {
      drag.moved = true; viewBox.classList.add("dragging");
      drag.x = e.clientX; drag.y = e.clientY;
      if (drag.turn) turn(-dx * 0.01, dy * 0.01); else panBy(dx, dy);
    }
    return;
  }
  if (e.target !== canvas) return;
  const r = canvas.getBoundingClientRect(), px = e.clientX - r.left, py = e.clientY - r.top;
  const at = pickAt(px, py);
  state.hovered = at ? at.block : -1;
  statusBox.textContent = Format.status(state.view.name, Geometry.worldAt(state.view, px, py), at);
  const selected = state.selected;
  if (!state.pinned && !state.measuring && at && (!selected || selected.first !== at.block)) select(at.block, at.block + 1, true);
}
function onWheel(e) {
  e.preventDefault();
  const r = canvas.getBoundingClientRect();
  zoomAt(Math.pow(1.2, -e.deltaY / 100), e.clientX - r.left, e.clientY - r.top);
}
const KEYS = {
  "+": () => zoomAt(1.5, state.view.width / 2, state.view.height / 2),
  "-": () => zoomAt(1 / 1.5, state.view.width / 2, state.view.height / 2),
  "0": () => fit(),
  "1": () => setView("top"), "2": () => setView("front"), "3": () => setView("side"), "4": () => setView("3d"),
  "m": () => setMeasuring(!state.measuring),
  "/": () => searchBox.focus(),
  ".": () => step(1), ",": () => step(-1),
  " ": () => play(!state.tool.playing),
  "Home": () => stepTo({ block: 0, fraction: 0 }),
  "End": () => stepTo({ block: A.blockCount - 1, fraction: 1 }),
  "ArrowLeft": () => (state.view.name === "3d" ? turn(0.1, 0) : panBy(60, 0)),
  "ArrowRight": () => (state.view.name === "3d" ? turn(-0.1, 0) : panBy(-60, 0)),
  "ArrowUp": () => (state.view.name === "3d" ? turn(0, 0.1) : panBy(0, 60)),
  "ArrowDown": () => (state.view.name === "3d" ? turn(0, -0.1) : panBy(0, -60)),
  "Escape": () => { if (state.measuring) setMeasuring(false); state.pinned = false; select(0, 0, false); },
};
// The same keys under another name, and on the Russian layout.
const KEY_NAMES = { "=": "+", "_": "-", "f": "0", "F": "0", "а": "0", "А": "0", "M": "m", "ь": "m", "Ь": "m",
                    "ю": ".", "Ю": ".", "б": ",", "Б": "," };
function onKey(e) {
  if (e.target && e.target.tagName === "INPUT") return;
  if (e.key === " " && e.target && (e.target.tagName === "BUTTON" || e.target.tagName === "SELECT")) return;
  const action = KEYS[KEY_NAMES[e.key] || e.key];
  if (!action) return;
  action();
  e.preventDefault();
}

function setUpControls() {
  for (const name of LAYERS) {
    const box = document.getElementById("layer-" + name);
    state.layers[name] = box.checked;
    box.addEventListener("change", () => { state.layers[name] = box.checked; restyle(); state.drawing.snapshot = null; draw(); });
  }
  viewBox.addEventListener("mousedown", onPress);
  window.addEventListener("mouseup", onRelease);
  window.addEventListener("mousemove", onPointerMove);
  viewBox.addEventListener("wheel", onWheel, { passive: false });
  window.addEventListener("keydown", onKey);
  for (const name of Object.keys(Geometry.VIEWS)) document.getElementById("view-" + name).addEventListener("click", () => setView(name));
  document.getElementById("fit").addEventListener("click", fit);
  document.getElementById("zoom-in").addEventListener("click", KEYS["+"]);
  document.getElementById("zoom-out").addEventListener("click", KEYS["-"]);
  document.getElementById("measure").addEventListener("click", KEYS.m);
  document.getElementById("step-back").addEventListener("click", () => step(-1));
  document.getElementById("step-on").addEventListener("click", () => step(1));
  playButton.addEventListener("click", () => play(!state.tool.playing));
  const speed = document.getElementById("speed");
  for (const times of SPEEDS) speed.append(new Option("\u00d7" + times, String(times), false, times === state.tool.speed));
  speed.addEventListener("change", () => { state.tool.speed = Number(speed.value); });
  searchBox.addEventListener("keydown", (e) => { if (e.key === "Enter") { search(searchBox.value); e.preventDefault(); } });
  searchBox.addEventListener("input", () => { state.searchedFrom = 0; });
  window.addEventListener("resize", () => { resize(); layOut(); state.drawing.snapshot = null; draw(); renderListing(); });
}
