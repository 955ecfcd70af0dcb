// The page's data: a converted part program's typed arrays, decoded once,
// and what the page looks up in them. The meaning of the flag bits and the
// point kinds comes with the data, from the program that wrote it.
const Data = (() => {
  // The bytes of a base 64 text.
  function bytes(b64) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(b64);
    const text = atob(b64), out = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
    return out;
  }
  function typed(Type, b64) { return new Type(bytes(b64).buffer); }

  // A converted part program as the page draws it. `bits` are the data's
  // blockBits and pointKinds.
  function program(P, bits) {
    const p = {
      listing: P.listing, records: P.records, pointRecords: P.pointRecords, step: P.step,
      lines: typed(Int32Array, P.lines), pointEnds: typed(Int32Array, P.pointEnds),
      recordEnds: typed(Int32Array, P.recordEnds), recordCounts: typed(Int32Array, P.recordCounts),
      flags: typed(Uint8Array, P.flags), endZ: typed(Float32Array, P.endZ), feeds: typed(Float32Array, P.feeds),
      xyz: typed(Float64Array, P.points), kinds: typed(Uint8Array, P.kinds),
      circleBlocks: typed(Int32Array, P.circleBlocks), circles: typed(Float32Array, P.circles),
      findingsOf: new Map(), uncut: new Map(), bits,
    };
    p.blockCount = p.lines.length; p.pointCount = p.kinds.length;
    const uncutBlocks = typed(Int32Array, P.uncutBlocks), uncutPoints = typed(Float64Array, P.uncutPoints);
    uncutBlocks.forEach((b, i) => p.uncut.set(b, uncutPoints[i]));
    for (const [line, code, text, severity] of P.findings) {
      if (!p.findingsOf.has(line)) p.findingsOf.set(line, []);
      p.findingsOf.get(line).push({ code, text, severity });
    }
    // Per kept point: its block, whether its move is positioning, whether its
    // line has a finding, whether it is an arc left without points.
    const n = p.pointCount, rapidBit = bits.blockBits.positioning, uncutBit = bits.blockBits.uncut;
    p.pointBlock = new Int32Array(n); p.pointRapid = new Uint8Array(n);
    p.pointFinding = new Uint8Array(n); p.pointUncut = new Uint8Array(n);
    for (let b = 0, i = 0; b < p.blockCount; b++) {
      const rapid = (p.flags[b] & rapidBit) ? 1 : 0, finding = p.findingsOf.has(p.lines[b]) ? 1 : 0;
      const uncut = (p.flags[b] & uncutBit) ? 1 : 0;
      for (; i < p.pointEnds[b]; i++) { p.pointBlock[i] = b; p.pointRapid[i] = rapid; p.pointFinding[i] = finding; p.pointUncut[i] = uncut; }
    }
    // The point's place in the view in hand and the style it is drawn in.
    p.u = new Float64Array(n); p.v = new Float64Array(n); p.style = new Uint8Array(n);
    return p;
  }

  function has(p, b, name) { return (p.flags[b] & p.bits.blockBits[name]) !== 0; }
  function isArcPoint(p, i) { return p.kinds[i] === p.bits.pointKinds.arc; }

  // The kept points of a block: [first, end).
  function blockPoints(p, b) { return [b > 0 ? p.pointEnds[b - 1] : 0, p.pointEnds[b]]; }
  // The blocks of a line, [first, end): blocks come in line order.
  function blocksOfLine(p, line) {
    let lo = 0, hi = p.blockCount;
    while (lo < hi) { const m = (lo + hi) >> 1; if (p.lines[m] < line) lo = m + 1; else hi = m; }
    let end = lo;
    while (end < p.blockCount && p.lines[end] === line) end++;
    return [lo, end];
  }
  function point(p, i) { return [p.xyz[3 * i], p.xyz[3 * i + 1], p.xyz[3 * i + 2]]; }
  // The moves of lines, each from the point before to its point.
  function movesOfBlocks(p, first, end) {
    const out = [];
    if (first >= end) return out;
    for (let i = Math.max(1, blockPoints(p, first)[0]); i < blockPoints(p, end - 1)[1]; i++) out.push([point(p, i - 1), point(p, i)]);
    return out;
  }
  // The text of a block's records; those a big page leaves out are counted.
  function recordsOf(p, b) {
    const text = p.records.substring(b > 0 ? p.recordEnds[b - 1] : 0, p.recordEnds[b]);
    const shown = text === "" ? 0 : text.split("\n").length - 1;
    return { text, left: Math.max(0, p.recordCounts[b] - shown) };
  }

  return { bytes, program, has, isArcPoint, blockPoints, blocksOfLine, point, movesOfBlocks, recordsOf };
})();
