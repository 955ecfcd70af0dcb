// The stock as cut: its data decoded, its heights as colours and as a
// coarser mesh, and the machine's times with the values they lack.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { load } = require("./load.js");

const { Stock, Timing } = load();

function base64(Type, values) { return Buffer.from(new Type(values).buffer).toString("base64"); }
// A 4 x 3 stock of step 10 over X0:40, Y0:30, Z-20:0; one cell cut to -20, one to -5.
function stock() {
  const heights = new Array(12).fill(0);
  heights[1 * 4 + 2] = -20;  // column 2, row 1
  heights[2 * 4 + 3] = -5;   // column 3, row 2
  return Stock.of({ min: [0, 0, -20], max: [40, 30, 0], step: 10, columns: 4, rows: 3, heights: base64(Float32Array, heights),
                    removed: 2500, toolName: "T1", toolShape: "flat", toolDiameter: 10, cornerRadius: 0 });
}

test("a height is found at its point of XY, nothing outside the stock", () => {
  const s = stock();
  for (const [x, y, h] of [[25, 15, -20], [20, 10, -20], [35, 29, -5], [5, 5, 0], [-1, 5, null], [41, 5, null], [5, 31, null]]) {
    assert.strictEqual(Stock.heightAt(s, x, y), h, x + ", " + y);
  }
  assert.strictEqual(Stock.of(null), null);
});

test("the top is pale, a cut darker the deeper it goes, a shallow one apart from the top", () => {
  const s = stock(), top = Stock.colourOf(s, 0), shallow = Stock.colourOf(s, -0.01), bottom = Stock.colourOf(s, -20);
  const sum = (c) => c[0] + c[1] + c[2];
  assert.ok(sum(top) - sum(shallow) > 60, "a cut of 0.01 stands out");
  assert.ok(sum(shallow) > sum(Stock.colourOf(s, -10)) && sum(Stock.colourOf(s, -10)) > sum(bottom));
  assert.deepStrictEqual(Stock.colourOf(s, -30), bottom, "never darker than the bottom");
});

test("the picture from above has the highest Y on top, a cell a pixel", () => {
  const s = stock(), image = Stock.heightImage(s), pixel = (column, imageRow) => Array.from(image.slice(4 * (imageRow * 4 + column), 4 * (imageRow * 4 + column) + 3));
  assert.strictEqual(image.length, 4 * 12);
  assert.deepStrictEqual(pixel(3, 0), Stock.colourOf(s, -5), "row 2 (the highest Y) is the picture's first");
  assert.deepStrictEqual(pixel(2, 1), Stock.colourOf(s, -20));
  assert.deepStrictEqual(pixel(0, 2), Stock.colourOf(s, 0));
});

test("a coarser mesh keeps the lowest of the cells it covers", () => {
  const s = stock(), m = Stock.mesh(s, 2);
  assert.deepStrictEqual([m.columns, m.rows], [2, 2]);
  assert.deepStrictEqual(Array.from(m.z), [0, -20, 0, -5]);
  assert.deepStrictEqual([m.x(0), m.x(1), m.y(1)], [10, 30, 30], "centres, the last cut to the box");
  assert.deepStrictEqual(Array.from(Stock.mesh(s, 10).z), Array.from(s.heights), "fine enough: the field itself");
});

test("a face turned to the light is brighter than one turned away, within its range", () => {
  const flat = Stock.brightness(0, 0, 1), towards = Stock.brightness(-0.4, 0.5, 0.77), away = Stock.brightness(0.4, -0.5, -0.77);
  assert.ok(towards > flat && flat > away);
  assert.ok(Math.abs(towards - 1) < 1e-12 && Math.abs(away - 0.35) < 1e-12);
});

test("the cells cut below a height: their count and the box of their centres", () => {
  assert.deepStrictEqual(Stock.cutBelow(stock(), -1), { count: 2, min: [25, 15], max: [35, 25] });
  assert.strictEqual(Stock.cutBelow(stock(), -20).count, 0);
});

test("the machine's times come as written, an unknown one with the values it lacks", () => {
  const times = Timing.machineTimes({ times: base64(Float32Array, [0, 1.5, NaN, 2, NaN]), gaps: base64(Uint8Array, [0, 0, 1, 0, 2]),
                                      gapTexts: ["rapid Z", "feed limit"] });
  const clock = Timing.clock(times);
  const at = Timing.timeAt(clock, { block: 4, fraction: 1 });
  assert.strictEqual(at.seconds, 3.5);
  assert.deepStrictEqual(at.untimed, { "rapid Z": 1, "feed limit": 1 });
  assert.deepStrictEqual(Timing.timeAt(clock, { block: 1, fraction: 0.5 }), { seconds: 0.75, untimed: {
    "rapid Z": 0, "feed limit": 0 } });
});
