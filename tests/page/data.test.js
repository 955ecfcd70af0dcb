// The page's data decoded: the blocks, points and flags as kvadrix-plot wrote them.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { load, BITS, programData } = require("./load.js");

const { Data } = load();

// A FROM/ point, a positioning move, an arc of three points, a block without
// points, a thinned uncut arc, and a line of two blocks.
const PROGRAM = programData([
  { line: 1, flags: ["moved"], points: [[0, 0, 5]] },
  { line: 2, flags: ["moved", "positioning"], points: [[10, 0, 5]] },
  { line: 3, flags: ["moved", "arc"], points: [[12, 1, 5, "arc"], [13, 3, 5, "arc"], [14, 5, 5, "closing"]] },
  { line: 4 },
  { line: 6, flags: ["moved", "arc", "uncut"], points: [[20, 5, 5, "closing"]] },
  { line: 6, flags: ["moved"], points: [[20, 9, 5]] },
], [[3, "arc-end", "конец дуги", "warning"], [3, "other", "ещё", "note"]]);

test("every point takes its block, and whether it is positioning or an uncut arc, by the data's own bits", () => {
  const p = Data.program(PROGRAM, BITS);
  assert.deepStrictEqual([p.blockCount, p.pointCount], [6, 7]);
  assert.deepStrictEqual(Array.from(p.pointBlock), [0, 1, 2, 2, 2, 4, 5]);
  assert.deepStrictEqual(Array.from(p.pointRapid), [0, 1, 0, 0, 0, 0, 0]);
  assert.deepStrictEqual(Array.from(p.pointUncut), [0, 0, 0, 0, 0, 1, 0]);
  assert.deepStrictEqual(Array.from(p.pointFinding), [0, 0, 1, 1, 1, 0, 0]);
  assert.deepStrictEqual(p.findingsOf.get(3).map((f) => f.code), ["arc-end", "other"]);
  assert.deepStrictEqual([Data.has(p, 2, "arc"), Data.has(p, 2, "positioning"), Data.has(p, 4, "uncut")], [true, false, true]);
  assert.deepStrictEqual([0, 1, 2, 3, 4].map((i) => Data.isArcPoint(p, i)), [false, false, true, true, false]);
  assert.deepStrictEqual(Data.point(p, 4), [14, 5, 5]);
});

test("the blocks of a line and the points and moves of blocks", () => {
  const p = Data.program(PROGRAM, BITS);
  const cases = [
    // line, its blocks, their points, their moves' ends
    [1, [0, 1], [0, 1], []],
    [3, [2, 3], [2, 5], [[12, 1, 5], [13, 3, 5], [14, 5, 5]]],
    [4, [3, 4], [5, 5], []],
    [5, [4, 4], null, []],
    [6, [4, 6], [5, 7], [[20, 5, 5], [20, 9, 5]]],
    [9, [6, 6], null, []],
  ];
  for (const [line, blocks, points, ends] of cases) {
    assert.deepStrictEqual(Data.blocksOfLine(p, line), blocks, "line " + line);
    if (points) assert.deepStrictEqual([Data.blockPoints(p, blocks[0])[0], Data.blockPoints(p, blocks[1] - 1)[1]], points, "line " + line);
    assert.deepStrictEqual(Data.movesOfBlocks(p, ...blocks).map(([, end]) => end), ends, "line " + line);
  }
  // A move starts where the point before it is, in the block before.
  assert.deepStrictEqual(Data.movesOfBlocks(p, 2, 3)[0][0], [10, 0, 5]);
});

test("a block's records, with those a big page left out counted", () => {
  const data = { ...PROGRAM, records: "FEDRAT/100.0\nGOTO/1.000,2.000,3.000\n" };
  data.recordEnds = Buffer.from(new Int32Array([13, 36, 36, 36, 36, 36]).buffer).toString("base64");
  data.recordCounts = Buffer.from(new Int32Array([1, 1, 4, 0, 0, 0]).buffer).toString("base64");
  const p = Data.program(data, BITS);
  assert.deepStrictEqual(Data.recordsOf(p, 0), { text: "FEDRAT/100.0\n", left: 0 });
  assert.deepStrictEqual(Data.recordsOf(p, 1), { text: "GOTO/1.000,2.000,3.000\n", left: 0 });
  assert.deepStrictEqual(Data.recordsOf(p, 2), { text: "", left: 4 });
  assert.deepStrictEqual(Data.recordsOf(p, 3), { text: "", left: 0 });
});
