// The review page's parts that need no page, loaded as the page runs them:
// one after the other in one scope (here the test's own, so their arrays
// and records compare as the test's). `atob` is all they take from a browser.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const PARTS = ["data", "geometry", "pick", "timing", "stock", "format", "search"];
const FOLDER = path.join(__dirname, "..", "..", "plot", "page");

let parts = null;
function load() {
  if (parts) return parts;
  for (const part of PARTS) {
    const file = path.join(FOLDER, part + ".js");
    vm.runInThisContext(fs.readFileSync(file, "utf8"), { filename: file });
  }
  parts = vm.runInThisContext("({ Data, Geometry, Pick, Timing, Stock, Format, Search })");
  return parts;
}

// A program as the page's data carries it, from plain arrays: the bits are
// other than kvadrix-plot writes, so a part that reads them from anywhere
// but the data fails.
const BITS = {
  blockBits: { moved: 1 << 1, arc: 1 << 2, refused: 1 << 3, positioning: 1 << 4, thinned: 1 << 5, uncut: 1 << 6 },
  pointKinds: { move: 2, arc: 0, closing: 1 },
};
function base64(Type, values) { return Buffer.from(new Type(values).buffer).toString("base64"); }
// blocks: [{line, flags: [names], feed, points: [[x, y, z, kind]...], circle: [cx, cy, r]}]
function programData(blocks, findings = []) {
  const lines = [], pointEnds = [], flags = [], feeds = [], endZ = [], xyz = [], kinds = [], circleBlocks = [], circles = [];
  const recordEnds = [], recordCounts = [];
  blocks.forEach((b, index) => {
    for (const [x, y, z, kind] of b.points || []) { xyz.push(x, y, z); kinds.push(BITS.pointKinds[kind || "move"]); }
    if (b.circle) { circleBlocks.push(index); circles.push(...b.circle); }
    lines.push(b.line); pointEnds.push(kinds.length);
    flags.push((b.flags || []).reduce((bits, name) => bits | BITS.blockBits[name], 0));
    feeds.push(b.feed === undefined ? NaN : b.feed);
    endZ.push(xyz.length ? xyz[xyz.length - 1] : 0);
    recordEnds.push(0); recordCounts.push(0);
  });
  return {
    listing: blocks.map((b) => "N" + b.line), records: "", pointRecords: kinds.length, step: 0,
    lines: base64(Int32Array, lines), pointEnds: base64(Int32Array, pointEnds), recordEnds: base64(Int32Array, recordEnds),
    recordCounts: base64(Int32Array, recordCounts), flags: base64(Uint8Array, flags), endZ: base64(Float32Array, endZ),
    feeds: base64(Float32Array, feeds), points: base64(Float64Array, xyz), kinds: base64(Uint8Array, kinds),
    circleBlocks: base64(Int32Array, circleBlocks), circles: base64(Float32Array, circles),
    uncutBlocks: base64(Int32Array, []), uncutPoints: base64(Float64Array, []), findings,
  };
}

module.exports = { load, BITS, programData };
