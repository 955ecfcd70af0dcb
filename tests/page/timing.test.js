// The tool along the path: lengths, times at the programmed feed, the
// running time, the tool's point, steps and play.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { load, BITS, programData } = require("./load.js");

const { Data, Timing } = load();

const S30 = Math.sin(Math.PI / 6), C30 = Math.cos(Math.PI / 6);
// A line without a move, positioning to the start, a plunge, a cut, a
// quarter arc about (40, 10) of radius 10 in three chords, positioning up.
function blocks(arcFlags = []) {
  return [
    { line: 1 },
    { line: 2, flags: ["moved", "positioning"], points: [[0, 0, 10]] },
    { line: 3, flags: ["moved"], feed: 100, points: [[0, 0, -5]] },
    { line: 4, flags: ["moved"], feed: 100, points: [[40, 0, -5]] },
    { line: 5, flags: ["moved", "arc", ...arcFlags], feed: 100, circle: [40, 10, 10],
      points: [[40 + 10 * S30, 10 - 10 * C30, -5, "arc"], [40 + 10 * C30, 10 - 10 * S30, -5, "arc"], [50, 10, -5, "closing"]] },
    { line: 6, flags: ["moved", "positioning"], feed: 100, points: [[50, 10, 10]] },
  ];
}
const PROGRAM = Data.program(programData(blocks()), BITS);
const CHORDS = 3 * 2 * 10 * Math.sin(Math.PI / 12);
function close(actual, expected, what) { assert.ok(Math.abs(actual - expected) < 1e-9, what + ": " + actual + ", not " + expected); }

test("a block's length runs from the point before it; a thinned arc's along its circle", () => {
  const lengths = Timing.blockLengths(PROGRAM);
  [0, 0, 15, 40, CHORDS, 15].forEach((length, b) => close(lengths[b], length, "block " + b));
  const thinned = Data.program(programData(blocks(["thinned"])), BITS);
  close(Timing.blockLengths(thinned)[4], 10 * Math.PI / 2, "the thinned arc");
});

test("a block's time at the feed in force; without the value it needs, none, and why", () => {
  const one = (block, rapidRate = null) => {
    const p = Data.program(programData([{ line: 1, flags: ["moved"], points: [[0, 0, 0]] }, { line: 2, ...block }]), BITS);
    const times = Timing.blockTimes(p, Timing.blockLengths(p), rapidRate);
    return [times.seconds[1], Timing.UNTIMED[times.reasons[1]] || ""];
  };
  const cases = [
    // the block, the machine's rapid rate, its seconds, why none
    [{ flags: ["moved"], feed: 100, points: [[30, 40, 0]] }, null, 30, ""],
    [{ flags: ["moved"], feed: 2000, points: [[30, 40, 0]] }, null, 1.5, ""],
    [{ flags: ["moved", "positioning"], feed: 100, points: [[30, 40, 0]] }, null, NaN, "positioning"],
    [{ flags: ["moved", "positioning"], feed: 100, points: [[30, 40, 0]] }, 5000, 0.6, ""],
    [{ flags: ["moved"], points: [[30, 40, 0]] }, null, NaN, "noFeed"],
    [{ flags: ["moved"], feed: 0, points: [[30, 40, 0]] }, null, NaN, "zeroFeed"],
    [{ flags: ["moved", "arc", "uncut"], feed: 100, points: [[30, 40, 0, "closing"]] }, null, NaN, "uncut"],
    [{ flags: [], feed: 100 }, null, 0, ""],
    [{ flags: ["moved"], feed: 100, points: [[0, 0, 0]] }, null, 0, ""],
  ];
  for (const [block, rapidRate, seconds, reason] of cases) {
    const [s, why] = one(block, rapidRate);
    assert.deepStrictEqual([Number(s.toFixed(9)), why], [seconds, reason], JSON.stringify(block) + " at " + rapidRate);
  }
});

test("the running time at a place, and the blocks passed without one", () => {
  const times = Timing.blockTimes(PROGRAM, Timing.blockLengths(PROGRAM), null);
  const clock = Timing.clock(times), arc = CHORDS / 100 * 60;
  const cases = [
    // place, seconds, positioning blocks passed
    [{ block: 0, fraction: 0 }, 0, 0],
    [{ block: 1, fraction: 1 }, 0, 0],
    [{ block: 2, fraction: 1 }, 9, 0],
    [{ block: 3, fraction: 0.5 }, 21, 0],
    [{ block: 4, fraction: 1 }, 33 + arc, 0],
    [{ block: 5, fraction: 0 }, 33 + arc, 0],
    [{ block: 5, fraction: 0.1 }, 33 + arc, 1],
    [{ block: 5, fraction: 1 }, 33 + arc, 1],
  ];
  for (const [at, seconds, positioning] of cases) {
    const time = Timing.timeAt(clock, at);
    close(time.seconds, seconds, JSON.stringify(at));
    assert.deepStrictEqual(time.untimed, { positioning, noFeed: 0, zeroFeed: 0, uncut: 0 }, JSON.stringify(at));
  }
});

test("the tool's point along a block, by length", () => {
  const cases = [
    // place, point
    [{ block: 0, fraction: 0 }, [0, 0, 10]],
    [{ block: 1, fraction: 1 }, [0, 0, 10]],
    [{ block: 2, fraction: 0 }, [0, 0, 10]],
    [{ block: 2, fraction: 0.4 }, [0, 0, 4]],
    [{ block: 3, fraction: 0.25 }, [10, 0, -5]],
    [{ block: 4, fraction: 2 / 3 }, [40 + 10 * C30, 10 - 10 * S30, -5]],  // two of its three chords
    [{ block: 4, fraction: 1 }, [50, 10, -5]],
    [{ block: 5, fraction: 1 }, [50, 10, 10]],
  ];
  for (const [at, point] of cases) {
    Timing.toolAt(PROGRAM, at).forEach((c, k) => close(c, point[k], JSON.stringify(at)));
  }
  const empty = Data.program(programData([{ line: 1 }]), BITS);
  assert.equal(Timing.toolAt(empty, { block: 0, fraction: 1 }), null);
});

test("a step goes to a block's end, on or back; the ends of the path stop it", () => {
  const cases = [
    // place, direction, place after
    [[0, 0], 1, [0, 1]],
    [[2, 1], 1, [3, 1]],
    [[2, 0.5], 1, [2, 1]],
    [[5, 1], 1, [5, 1]],
    [[3, 1], -1, [2, 1]],
    [[3, 0.5], -1, [2, 1]],
    [[0, 1], -1, [0, 0]],
    [[0, 0], -1, [0, 0]],
  ];
  for (const [[block, fraction], direction, [toBlock, toFraction]] of cases) {
    assert.deepStrictEqual(Timing.stepped({ block, fraction }, direction, 6), { block: toBlock, fraction: toFraction },
                           "from " + [block, fraction] + " by " + direction);
  }
  assert.deepStrictEqual([Timing.atEnd({ block: 5, fraction: 1 }, 6), Timing.atEnd({ block: 5, fraction: 0.9 }, 6)], [true, false]);
});

test("play runs the blocks at the chosen speed, a block without a time in a fixed while", () => {
  const times = Timing.blockTimes(PROGRAM, Timing.blockLengths(PROGRAM), null);
  const play = Timing.playTimes(times, 10, 0.25);
  assert.deepStrictEqual(Array.from(play).map((s) => Number(s.toFixed(9))), [0, 0, 0.9, 2.4, Number((CHORDS / 100 * 6).toFixed(9)), 0.25]);
  const cases = [
    // from, seconds of play, to
    [[0, 0], 0, [0, 0]],
    [[0, 0], 0.45, [2, 0.5]],        // the blocks without a move pass at once
    [[2, 0.5], 0.45 + 1.2, [3, 0.5]],
    [[3, 0.5], 1.2, [4, 0]],
    [[4, 1], 0.125, [5, 0.5]],
    [[4, 1], 99, [5, 1]],            // and play stops at the end
  ];
  for (const [[block, fraction], seconds, [toBlock, toFraction]] of cases) {
    const to = Timing.advanced(play, { block, fraction }, seconds);
    assert.deepStrictEqual([to.block, Number(to.fraction.toFixed(9))], [toBlock, toFraction], "from " + [block, fraction] + " for " + seconds);
  }
});
