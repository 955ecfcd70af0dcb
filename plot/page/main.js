// The page opens: its heading and lists, its controls, the view from above.
setUpHeading();
setUpFindings();
setUpChanges();
setUpListing();
setUpControls();
resize();
layOut();
setView("top");
renderListing();

// For the tests and for scripts: what the page shows, and a few of its actions.
window.kvadrixPage = {
  pointRecords: A.pointRecords,
  drawnMoves: () => state.drawing.drawnMoves,
  view: () => { const v = state.view; return { name: v.name, centre: v.centre, scale: v.scale, yaw: v.yaw, pitch: v.pitch }; },
  setView,
  panBy,
  turn: (dYaw, dPitch) => { turn(dYaw, dPitch); state.drawing.quick = false; draw(); },
  draw: () => { state.drawing.snapshot = null; draw(); },
  // Where a world point is on the page, in CSS pixels.
  screenOf: (x, y, z) => {
    const r = canvas.getBoundingClientRect(), [px, py] = Geometry.screenOf(state.view, x, y, z || 0);
    return { x: r.left + px, y: r.top + py };
  },
  selectedLines,
  highlightedMoves: () => {
    const s = state.selected;
    return s ? Data.blockPoints(A, s.end - 1)[1] - Data.blockPoints(A, s.first)[0] : 0;
  },
  movesOfLine: (line) => Data.movesOfBlocks(A, ...Data.blocksOfLine(A, line)),
  findingLines: () => Array.from(document.querySelectorAll(".row.finding"), (r) => Number(r.dataset.line)),
  search,
  measured: () => state.measured.map((m) => ({ point: m.point.slice(), line: m.line })),
  mendedMoves: () => (M ? M.pointCount : 0),
  selectedMended: () => (state.selectedMended ? [M.lines[state.selectedMended[0]], M.lines[state.selectedMended[1] - 1]] : []),
  // The stock as cut: its grid's step, the tool's diameter and the cells cut 1 mm and more below its top.
  stock: () => (STOCK ? { step: STOCK.step, diameter: STOCK.tool.diameter, cut: Stock.cutBelow(STOCK, STOCK.max[2] - 1) } : null),
  tool: () => {
    const t = state.tool;
    return { shown: t.shown, playing: t.playing, block: t.at.block, fraction: t.at.fraction, line: A.lines[t.at.block],
             point: t.shown ? Timing.toolAt(A, t.at) : null };
  },
};
