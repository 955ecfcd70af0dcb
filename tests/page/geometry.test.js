// The views' geometry: what each view shows across and up, the way between
// pixels and the world, zooming, panning, fitting and clipping.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { load } = require("./load.js");

const { Geometry } = load();

function round(values) { return values.map((v) => Number(v.toFixed(9)) + 0); }
function viewOf(name, centre = [5, -3, 2], scale = 4) {
  const [yaw, pitch] = Geometry.angles(name);
  return { name, yaw, pitch, axes: Geometry.axes(yaw, pitch), centre, scale, width: 600, height: 400 };
}

test("each view shows two axes across and up, the 3D view all three", () => {
  const point = [3, 5, 7], xyz = new Float64Array(point), u = new Float64Array(1), v = new Float64Array(1);
  const cases = [["top", [3, 5]], ["front", [3, 7]], ["side", [5, 7]]];
  for (const [name, shown] of cases) {
    Geometry.project(xyz, 1, viewOf(name).axes, u, v);
    assert.deepStrictEqual(round([u[0], v[0]]), shown, name);
    const [across, up] = Geometry.AXES_SHOWN[name];
    assert.deepStrictEqual(shown, [point["XYZ".indexOf(across)], point["XYZ".indexOf(up)]], name + " names its axes");
  }
  Geometry.project(xyz, 1, viewOf("3d").axes, u, v);
  assert.ok(u[0] !== 3 && u[0] !== 5 && v[0] !== 7, "the 3D view turns every axis");
  assert.equal(Geometry.AXES_SHOWN["3d"], undefined);
});

test("a world point seen at a pixel goes back to that pixel, and zooming and panning keep what they should", () => {
  const turned = viewOf("3d");
  [turned.yaw, turned.pitch] = Geometry.turned(turned.yaw, turned.pitch, 0.7, -3);
  assert.equal(turned.pitch, -Math.PI / 2, "the pitch stops straight below");
  turned.axes = Geometry.axes(turned.yaw, turned.pitch);
  for (const view of [viewOf("top"), viewOf("front"), viewOf("side"), viewOf("3d"), turned]) {
    for (const [px, py] of [[0, 0], [300, 200], [123.5, 377]]) {
      const world = Geometry.worldAt(view, px, py);
      assert.deepStrictEqual(round(Geometry.screenOf(view, ...world)), [px, py], view.name + " at " + [px, py]);
      const a = view.axes;
      assert.deepStrictEqual(round(Geometry.placeAt(view, px, py)), round([Geometry.uOf(a, world[0], world[1]),
                                                                       Geometry.vOf(a, ...world)]), view.name);
      const zoomed = { ...view, ...Geometry.zoomedAt(view, 2.5, px, py) };
      assert.equal(zoomed.scale, 10);
      assert.deepStrictEqual(round(Geometry.screenOf(zoomed, ...world)), [px, py], view.name + ": zooming keeps the point under the pointer");
    }
    const panned = { ...view, centre: Geometry.pannedBy(view, 30, -12) };
    const before = Geometry.screenOf(view, 1, 2, 3), after = Geometry.screenOf(panned, 1, 2, 3);
    assert.deepStrictEqual(round([after[0] - before[0], after[1] - before[1]]), [30, -12], view.name + ": panning moves by the pixels");
  }
});

test("fitting shows the whole path in the middle of the canvas, 20 pixels from its edges", () => {
  const view = viewOf("front");
  const p = { pointCount: 3, u: new Float64Array([-10, 30, 5]), v: new Float64Array([0, 10, -10]) };
  const box = Geometry.bounds([p]);
  assert.deepStrictEqual(box, { minU: -10, maxU: 30, minV: -10, maxV: 10 });
  Object.assign(view, Geometry.fitted(box, view.axes, view.width, view.height));
  assert.equal(view.scale, Math.min(560 / 40, 360 / 20));
  assert.deepStrictEqual(round(Geometry.screenOf(view, 10, 0, 0)), [300, 200]);
  assert.deepStrictEqual(round(Geometry.screenOf(view, -10, 0, 10)), [20, 60]);  // the width is what fits
  const none = Geometry.fitted(Geometry.bounds([{ pointCount: 0, u: [], v: [] }]), view.axes, 600, 400);
  assert.ok(isFinite(none.scale) && none.scale > 0, "a path without points");
});

test("a line is clipped to the canvas", () => {
  const out = new Float64Array(4);
  const cases = [
    // line, what is left in a 100 x 50 canvas
    [[10, 10, 90, 40], [10, 10, 90, 40]],
    [[-50, 25, 150, 25], [0, 25, 100, 25]],
    [[50, -10, 50, 60], [50, 0, 50, 50]],
    [[-10, -10, 110, 50], [10, 0, 100, 45]],
    [[120, 0, 130, 50], null],
    [[0, 60, 100, 60], null],
    [[100, 0, 100, 50], [100, 0, 100, 50]],
  ];
  for (const [line, left] of cases) {
    const inside = Geometry.clipped(...line, 100, 50, out);
    assert.deepStrictEqual(inside ? round(Array.from(out)) : null, left && round(left), "line " + line);
  }
});

test("the top view's Z bands are of the cutting moves only", () => {
  const p = { pointCount: 4, xyz: new Float64Array([0, 0, 50, 0, 0, -4, 0, 0, 0, 0, 0, 4]), pointRapid: new Uint8Array([1, 0, 0, 0]) };
  const range = Geometry.cuttingZ([p]);
  assert.deepStrictEqual(range, { min: -4, max: 4, banded: true });
  assert.deepStrictEqual([-4, -3.01, -3, 0, 3.99, 4].map((z) => Geometry.zBand(z, range, 8)), [0, 0, 1, 4, 7, 7]);
  const flat = { ...p, xyz: new Float64Array(12) };
  assert.equal(Geometry.cuttingZ([flat]).banded, false);
});

test("the scale bar's length is 1, 2 or 5 times a power of ten", () => {
  const cases = [[0.37, 0.2], [1, 1], [1.99, 1], [4.5, 2], [7, 5], [999, 500], [1000, 1000]];
  for (const [limit, length] of cases) assert.equal(Number(Geometry.roundLength(limit).toPrecision(6)), length, "up to " + limit);
});
