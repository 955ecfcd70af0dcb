// The page's texts made of its numbers, and the search box's queries.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { load } = require("./load.js");

const { Format, Search } = load();

test("numbers to a thousandth", () => {
  const numbers = [[0, "0"], [-5, "-5"], [12.3456, "12.346"], [0.1 + 0.2, "0.3"], [-0.0004, "0"], [NaN, "\u2014"], [Infinity, "\u2014"]];
  for (const [value, text] of numbers) assert.equal(Format.number(value), text, String(value));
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
