// The page's texts made of its numbers, and the search box's queries.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { load } = require("./load.js");

const { Format, Search } = load();

test("numbers to a thousandth and times to a tenth of a second", () => {
  const numbers = [[0, "0"], [-5, "-5"], [12.3456, "12.346"], [0.1 + 0.2, "0.3"], [-0.0004, "0"], [NaN, "\u2014"], [Infinity, "\u2014"]];
  for (const [value, text] of numbers) assert.equal(Format.number(value), text, String(value));
  const durations = [[0, "0:00:00.0"], [9, "0:00:09.0"], [114.44, "0:01:54.4"], [59.96, "0:01:00.0"], [3600 * 2 + 61.25, "2:01:01.3"]];
  for (const [seconds, text] of durations) assert.equal(Format.duration(seconds), text, String(seconds));
});

test("the read-out under the pointer names the axis of every value", () => {
  const world = [1, 2, 3], picked = { line: 4, point: [40, 30, -5] };
  const cases = [
    ["top", "указатель X 1 Y 2 \u00b7 строка 4: X 40 Y 30 Z -5"],
    ["front", "указатель X 1 Z 3 \u00b7 строка 4: X 40 Y 30 Z -5"],
    ["side", "указатель Y 2 Z 3 \u00b7 строка 4: X 40 Y 30 Z -5"],
    ["3d", "строка 4: X 40 Y 30 Z -5"],
  ];
  for (const [view, text] of cases) assert.equal(Format.status(view, world, picked), text, view);
  assert.equal(Format.status("side", world, null), "указатель Y 2 Z 3");
});

test("the measure says each point's line and Z, then the distance and its parts", () => {
  const from = { line: 2, point: [0, 0, 10] }, to = { line: 5, point: [40, 30, -5] };
  assert.equal(Format.measure([]), "Щёлкните первую точку пути");
  assert.equal(Format.measure([from]), "Точка 1: строка 2: X 0 Y 0 Z 10. Щёлкните вторую точку");
  assert.equal(Format.measure([from, to]), "Расстояние 52.202 мм; \u0394X 40  \u0394Y 30  \u0394Z -15\n" +
               "строка 2: X 0 Y 0 Z 10 \u2192 строка 5: X 40 Y 30 Z -5");
});

test("the tool's clock says what has no time and which value it needs", () => {
  const none = { positioning: 0, noFeed: 0, zeroFeed: 0, uncut: 0 };
  const plain = Format.clock({ block: 3, fraction: 1 }, 11, 4, { seconds: 33, untimed: none }, null);
  assert.equal(plain, "Кадр 4 из 11, строка 4; время рабочих ходов по подаче: 0:00:33.0");
  const untimed = Format.clock({ block: 9, fraction: 1 }, 11, 10, { seconds: 114.4, untimed: { ...none, positioning: 2, noFeed: 1 } }, null);
  assert.equal(untimed.split("\n")[1], "Без времени: позиционирование G0/G90 (не задана скорость быстрых перемещений станка), кадров: 2; " +
               "рабочие ходы до первой подачи (подача F не задана), кадров: 1");
  const rapid = Format.clock({ block: 9, fraction: 1 }, 11, 10, { seconds: 120, untimed: none }, 5000);
  assert.ok(rapid.includes("G0/G90 по скорости быстрых перемещений") && !rapid.includes("\n"), rapid);
});

test("a search finds a line by its number, its N-number or its text, from after the last one found", () => {
  const listing = ["%", "N10 G0 X0 Y0", "N20 G1 Z-5 (plunge)", "N100 X5", "n20 y5 (Plunge again)", "M30"];
  const cases = [
    // query, from, line
    ["3", 0, 3], ["  6 ", 0, 6], ["7", 0, 0], ["0", 0, 0],
    ["N20", 0, 3], ["N20", 3, 5], ["N20", 5, 3], ["Н20", 0, 3], ["n100", 0, 4], ["N1", 0, 0], ["N010", 0, 2],
    ["plunge", 0, 3], ["PLUNGE", 3, 5], ["x5", 0, 4], ["nothing", 0, 0], ["", 0, 0],
  ];
  for (const [query, from, line] of cases) assert.equal(Search.line(query, listing, from), line, query + " from " + from);
});
