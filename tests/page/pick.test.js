// Picking: the move under the pointer and the point of it the pointer stands
// for, where moves stack in a view and where they do not.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { load, BITS, programData } = require("./load.js");

const { Data, Geometry, Pick } = load();

// Positioning over the origin, a plunge, a cut, a retract, a plunge again
// at the same X and Y, and a cut away.
const PROGRAM = programData([
  { line: 1, flags: ["moved", "positioning"], points: [[0, 0, 10]] },
  { line: 2, flags: ["moved"], points: [[0, 0, -5]] },
  { line: 3, flags: ["moved"], points: [[40, 0, -5]] },
  { line: 4, flags: ["moved", "positioning"], points: [[40, 0, 10]] },
  { line: 5, flags: ["moved"], points: [[40, 0, -2]] },
  { line: 6, flags: ["moved"], points: [[40, 30, -2]] },
]);
const TOLERANCE = 1, TIE = 0.05, ALL = new Uint8Array(10).fill(1);

function programIn(viewName) {
  const p = Data.program(PROGRAM, BITS);
  Geometry.project(p.xyz, p.pointCount, Geometry.axes(...Geometry.angles(viewName)), p.u, p.v);
  p.pointRapid.forEach((rapid, i) => { p.style[i] = rapid ? 8 : 0; });
  return p;
}
// The line and the point (to a nanometre) picked at a place of the view.
function pick(p, [wu, wv], { prefer = -1, shown = ALL } = {}) {
  const picked = Pick.nearestMove(p, shown, wu, wv, TOLERANCE, TIE, prefer);
  if (picked.move < 0) return null;
  const at = Pick.pointOfMove(p, picked, wu, wv, TOLERANCE, TIE);
  return [at.line, at.point.map((c) => Number(c.toFixed(6)) + 0)];
}

test("where moves stack in a view, the pick is the block chosen, or else the last cutting move to arrive", () => {
  const cutOnly = new Uint8Array(10).fill(1);
  cutOnly[8] = 0;
  const rapidOnly = new Uint8Array(10);
  rapidOnly[8] = 1;
  const cases = [
    // view, place (u, v), options, line, point
    ["top", [0, 0], {}, 2, [0, 0, -5]],
    ["top", [40, 0], {}, 5, [40, 0, -2]],
    ["top", [40.2, -0.2], {}, 5, [40, 0, -2]],  // as near the cut leaving, whose end is far
    ["top", [40, 0], { prefer: 3 }, 4, [40, 0, 10]],
    ["top", [40, 0], { prefer: 2 }, 3, [40, 0, -5]],
    ["top", [40, 0], { shown: rapidOnly }, 4, [40, 0, 10]],
    ["top", [0, 0], { shown: cutOnly }, 2, [0, 0, -5]],
    // seen from the front the stack comes apart: each Z is a point of its own
    ["front", [0, 10], {}, 1, [0, 0, 10]],
    ["front", [0, -5], {}, 2, [0, 0, -5]],
    ["front", [40, 10], {}, 4, [40, 0, 10]],
    ["front", [40, -2], {}, 6, [40, 30, -2]],  // the front view stacks along Y
    ["side", [0, 10], {}, 4, [40, 0, 10]],     // and the side view along X
    ["side", [15, -2], {}, 6, [40, 15, -2]],
  ];
  for (const [view, place, options, line, point] of cases) {
    assert.deepStrictEqual(pick(programIn(view), place, options), [line, point], view + " view at " + place);
  }
});

test("the point a pick stands for: the end or the start within the tolerance, else the nearest point of the move", () => {
  const p = programIn("top");
  const cases = [
    // place, line, point
    [[20, 0.3], 3, [20, 0, -5]],
    [[0.6, 0.2], 3, [0, 0, -5]],     // the cut is nearer than the plunge: its start
    [[40, 0.5], 6, [40, 0, -2]],     // on the last cut near its start
    [[40, 15], 6, [40, 15, -2]],
    [[40, 29.5], 6, [40, 30, -2]],
    [[20, 5], null, null],           // beyond the tolerance
  ];
  for (const [place, line, point] of cases) {
    assert.deepStrictEqual(pick(p, place), line === null ? null : [line, point], "at " + place);
  }
});

test("a measure of two points: its length and its parts along the axes", () => {
  assert.deepStrictEqual(Pick.distance([0, 0, 10], [40, 30, -5]), { length: Math.hypot(40, 30, 15), dx: 40, dy: 30, dz: -15 });
});
