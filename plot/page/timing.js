// The tool along the path: each block's length and its time at the
// programmed feed (or the machine's, when the page has it), the running time up to a place of the path, the tool's
// point there, and the steps and the play that move it. A place is
// {block, fraction}: `fraction` of the block's path is behind the tool.
const Timing = (() => {
  // Why a block that moves has no time; each is said on the page.
  const UNTIMED = ["positioning", "noFeed", "zeroFeed", "uncut"];

  // The length of each block's path, from the point before it through its
  // kept points. A thinned arc is measured along its circle: the points
  // left out would have lengthened its chords.
  function blockLengths(p) {
    const out = new Float64Array(p.blockCount), c = p.xyz;
    for (let b = 0, circle = 0; b < p.blockCount; b++) {
      const [first, end] = Data.blockPoints(p, b);
      while (circle < p.circleBlocks.length && p.circleBlocks[circle] < b) circle++;  // the circles come in block order
      const along = Data.has(p, b, "thinned") && circle < p.circleBlocks.length && p.circleBlocks[circle] === b;
      const cx = along ? p.circles[3 * circle] : 0, cy = along ? p.circles[3 * circle + 1] : 0;
      let length = 0;
      for (let i = Math.max(1, first); i < end; i++) {
        const dx = c[3 * i] - c[3 * i - 3], dy = c[3 * i + 1] - c[3 * i - 2], dz = c[3 * i + 2] - c[3 * i - 1];
        if (!along) { length += Math.sqrt(dx * dx + dy * dy + dz * dz); continue; }
        const fromX = c[3 * i - 3] - cx, fromY = c[3 * i - 2] - cy, toX = c[3 * i] - cx, toY = c[3 * i + 1] - cy;
        const angle = Math.abs(Math.atan2(fromX * toY - fromY * toX, fromX * toX + fromY * toY));
        length += Math.hypot(angle * (Math.hypot(fromX, fromY) + Math.hypot(toX, toY)) / 2, dz);
      }
      out[b] = length;
    }
    return out;
  }

  // Each block's time in seconds: a cutting move's length at the feed in
  // force (per minute), a positioning move's at `rapidRate` (per minute;
  // null when the machine's is not set). A block that moves and has no time
  // is NaN, its reason the index in UNTIMED (-1 for every other block).
  function blockTimes(p, lengths, rapidRate) {
    const seconds = new Float64Array(p.blockCount), reasons = new Int8Array(p.blockCount).fill(-1);
    for (let b = 0; b < p.blockCount; b++) {
      if (!(lengths[b] > 0)) continue;
      const feed = p.feeds[b];
      const reason = Data.has(p, b, "uncut") ? "uncut"
        : Data.has(p, b, "positioning") ? (rapidRate > 0 ? "" : "positioning")
        : feed !== feed ? "noFeed" : feed <= 0 ? "zeroFeed" : "";
      if (reason !== "") { seconds[b] = NaN; reasons[b] = UNTIMED.indexOf(reason); continue; }
      seconds[b] = lengths[b] / (Data.has(p, b, "positioning") ? rapidRate : feed) * 60;
    }
    return { seconds, reasons, names: UNTIMED };
  }

  // Each block's time on the machine, as kvadrix-plot worked it out from the
  // machine's profile (`machine` the data's machineTime): NaN when unknown,
  // its reason the index in `names`, the values it lacks.
  function machineTimes(machine) {
    const seconds = Float64Array.from(new Float32Array(Data.bytes(machine.times).buffer));
    const reasons = Int8Array.from(Data.bytes(machine.gaps), (gap) => gap - 1);
    return { seconds, reasons, names: machine.gapTexts };
  }

  // What the running time needs at any place: the time and the count of
  // untimed blocks of each reason before each block.
  function clock(times) {
    const n = times.seconds.length, before = new Float64Array(n + 1);
    const untimedBefore = times.names.map(() => new Int32Array(n + 1));
    for (let b = 0; b < n; b++) {
      const s = times.seconds[b];
      before[b + 1] = before[b] + (s === s ? s : 0);
      untimedBefore.forEach((counts, r) => { counts[b + 1] = counts[b] + (times.reasons[b] === r ? 1 : 0); });
    }
    return { times, before, untimedBefore };
  }
  // The running time at a place, and the blocks passed that have none, by reason.
  function timeAt(c, at) {
    const s = c.times.seconds[at.block], reason = c.times.reasons[at.block], untimed = {};
    c.times.names.forEach((name, r) => {
      untimed[name] = c.untimedBefore[r][at.block] + (reason === r && at.fraction > 0 ? 1 : 0);
    });
    return { seconds: c.before[at.block] + (s === s ? at.fraction * s : 0), untimed };
  }

  // The tool's point at a place: along the block's moves, by their length;
  // where the last point left it when the block has none.
  function toolAt(p, at) {
    const [first, end] = Data.blockPoints(p, at.block), c = p.xyz;
    if (end === 0) return p.pointCount > 0 ? Data.point(p, 0) : null;
    const from = Math.max(first - 1, 0);
    let total = 0;
    for (let i = from + 1; i < end; i++) total += Math.hypot(c[3 * i] - c[3 * i - 3], c[3 * i + 1] - c[3 * i - 2], c[3 * i + 2] - c[3 * i - 1]);
    let left = at.fraction * total;
    for (let i = from + 1; i < end; i++) {
      const piece = Math.hypot(c[3 * i] - c[3 * i - 3], c[3 * i + 1] - c[3 * i - 2], c[3 * i + 2] - c[3 * i - 1]);
      if (left < piece) {
        const t = left / piece;
        return [0, 1, 2].map((k) => c[3 * i - 3 + k] + t * (c[3 * i + k] - c[3 * i - 3 + k]));
      }
      left -= piece;
    }
    return Data.point(p, end - 1);
  }

  // The place one block on (direction 1: the end of the block in hand, or
  // of the next once at its end) or back (-1: the end of the block before,
  // the start of the path from the first) of `blockCount` blocks.
  function stepped(at, direction, blockCount) {
    if (blockCount === 0) return at;
    if (direction > 0) return { block: at.fraction < 1 ? at.block : Math.min(blockCount - 1, at.block + 1), fraction: 1 };
    return at.block > 0 ? { block: at.block - 1, fraction: 1 } : { block: 0, fraction: 0 };
  }
  function atEnd(at, blockCount) { return at.block >= blockCount - 1 && at.fraction >= 1; }

  // The seconds each block takes to play at `speed` times the machine's
  // time; a block that moves and has no time takes `untimedSeconds`.
  function playTimes(times, speed, untimedSeconds) {
    return times.seconds.map((s) => (s === s ? s / speed : untimedSeconds));
  }
  // The place `seconds` of play after `at`.
  function advanced(play, at, seconds) {
    let { block, fraction } = at;
    const last = play.length - 1;
    while (seconds > 0 && last >= 0) {
      const whole = play[block], left = whole * (1 - fraction);
      if (seconds < left) { fraction += seconds / whole; break; }
      seconds -= left;
      if (block === last) { fraction = 1; break; }
      block++; fraction = 0;
    }
    return { block, fraction };
  }

  return { UNTIMED, blockLengths, blockTimes, machineTimes, clock, timeAt, toolAt, stepped, atEnd, playTimes, advanced };
})();
