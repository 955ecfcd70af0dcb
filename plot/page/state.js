// The page's data, its programs, and the one record of what the page shows
// and what the user has chosen; the handlers read and write it, and nothing
// else of theirs outlives a call.
const DATA = JSON.parse(document.getElementById("kvadrix-data").textContent);
const BITS = { blockBits: DATA.blockBits, pointKinds: DATA.pointKinds };
const A = Data.program(DATA.original, BITS), M = DATA.mended ? Data.program(DATA.mended, BITS) : null;
const programs = M ? [A, M] : [A];
const changedLines = new Map((DATA.changes || []).map((c) => [c[0], c]));
// Without a machine's profile the page times the cutting moves at their
// programmed feed and has no rapid rate, so positioning moves have no time;
// with one, kvadrix-plot timed every block on the machine.
const RAPID_RATE = null;
const MACHINE_TIME = DATA.machineTime || null;
const STOCK = Stock.of(DATA.stock);

const COLOURS = { cut: "#1f4e9c", rapid: "#e08a00", finding: "#d62728", circle: "#b9c8da", dot: "#0b2a5c",
                  start: "#2e8b57", selected: "#e0218a", mended: "#1a9b3c", uncut: "#9b30d9", measure: "#000",
                  tool: "#ffcc00", toolEdge: "#000" };
// Z in the top view: the cutting moves in bands from the lowest Z to the highest.
const Z_COLOURS = ["#3b0f70", "#4a3a9c", "#35609a", "#277f8e", "#1fa187", "#4ac16d", "#9fcf2f", "#d8c00c"];
// The style of every point's move: 0-7 a cutting move (its Z band in the top
// view), 8 positioning, 9 a line with a finding.
const STYLE_RAPID = 8, STYLE_FINDING = 9, STYLES = 10;
const LAYERS = ["cut", "rapid", "dots", "circles", "findings", "start", "mended", "stock"];
const LINE_HEIGHT = 18;
const POINT_TOLERANCE = 6;     // pixels between the pointer and a move it points at
const TIE = 0.5;               // pixels within which two moves are as near
const BIG = 200000;            // points from which the view moves as a picture and is drawn again once it rests
const SPEEDS = [1, 10, 100, 1000];  // times the machine's time at the programmed feed
const UNTIMED_PLAY_SECONDS = 0.25;  // a move without a time passes in this long while playing

const state = {
  // --- the view: the view buttons and keys, dragging, the wheel, fitting
  view: { name: "top", yaw: 0, pitch: Math.PI / 2, axes: Geometry.axes(0, Math.PI / 2), centre: [0, 0, 0], scale: 1,
          width: 0, height: 0, ratio: 1 },
  layers: {},               // name: shown, from the layer check boxes
  zRange: Geometry.cuttingZ(programs),  // of the cutting moves, for the top view's bands
  // --- what is chosen: the pointer, a click, the listing, the search, a step
  selected: null,           // {first, end}: the blocks of the original highlighted
  selectedMended: null,     // [first, end]: the mended copy's blocks of the changed line chosen
  pinned: false,            // chosen by a click or a step: passing the pointer over moves leaves it
  hovered: -1,              // the block of the move under the pointer, -1 for none
  // --- measuring (M, the measure button): up to two points, each {point, block, line}
  measuring: false,
  measured: [],
  // --- the tool, moved by steps and play
  tool: {
    shown: false,           // once stepped or played
    at: { block: 0, fraction: 0 },
    playing: false,
    speed: 100,             // one of SPEEDS
    lastFrame: 0,           // the time of the last frame played, in milliseconds
  },
  // --- the pointer's drag, from the press until the release
  drag: null,               // {x, y, moved, turn}
  // --- drawing while the view moves (a big path is moved as a picture)
  drawing: { snapshot: null, snapU: 0, snapV: 0, snapScale: 1, quick: false, frame: 0, restTimer: 0, drawnMoves: 0 },
  // --- the listing's layout: laid out again when its width changes
  listing: { rowsBefore: new Int32Array(1), saysWidth: 400, laidOutWidth: -1, shownRows: "" },
  searchedFrom: 0,          // the line the search found last
};

// What the tool's clock needs, worked out the first time the tool moves and
// kept with the program.
function timing() {
  if (!A.timing) {
    const times = MACHINE_TIME ? Timing.machineTimes(MACHINE_TIME) : Timing.blockTimes(A, Timing.blockLengths(A), RAPID_RATE);
    A.timing = { times, clock: Timing.clock(times), play: new Map() };
  }
  return A.timing;
}
function playTimes(speed) {
  const t = timing();
  if (!t.play.has(speed)) t.play.set(speed, Timing.playTimes(t.times, speed, UNTIMED_PLAY_SECONDS));
  return t.play.get(speed);
}
