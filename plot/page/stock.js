// The stock as the tool cut it: the height field kvadrix-plot worked out,
// its heights as colours for the top view, and a coarser mesh of it, shaded
// by the light, for the 3D view. None of it touches the page.
const Stock = (() => {
  // The stock of the page's data, or null.
  function of(S) {
    if (!S) return null;
    const heights = new Float32Array(Data.bytes(S.heights).buffer);
    return { min: S.min, max: S.max, step: S.step, columns: S.columns, rows: S.rows, heights, removed: S.removed,
             tool: { name: S.toolName, shape: S.toolShape, diameter: S.toolDiameter, cornerRadius: S.cornerRadius } };
  }

  // A cell's corner and size: the last column and row are cut to the box.
  function cellX(s, column) { return s.min[0] + column * s.step; }
  function cellY(s, row) { return s.min[1] + row * s.step; }
  // The height at a point of the stock's XY; null outside it.
  function heightAt(s, x, y) {
    const column = Math.floor((x - s.min[0]) / s.step), row = Math.floor((y - s.min[1]) / s.step);
    if (column < 0 || row < 0 || column >= s.columns || row >= s.rows) return null;
    return s.heights[row * s.columns + column];
  }

  // The colour of a height: the uncut top pale, deeper ever darker down to
  // the bottom.
  const TOP = [236, 226, 200], DEEP = [70, 40, 20];
  function colourOf(s, h) {
    const top = s.max[2], depth = top - s.min[2];
    const t = depth > 0 ? Math.min(1, Math.max(0, (top - h) / depth)) : 0;
    if (t === 0) return TOP;
    const k = 0.25 + 0.75 * t;  // the shallowest cut stands out from the top
    return TOP.map((c, i) => Math.round(c + (DEEP[i] - c) * k));
  }
  // The field as RGBA pixels, a cell a pixel, the first row at the top (the highest Y).
  function heightImage(s) {
    const out = new Uint8ClampedArray(4 * s.columns * s.rows);
    for (let row = 0; row < s.rows; row++) {
      for (let column = 0; column < s.columns; column++) {
        const [r, g, b] = colourOf(s, s.heights[row * s.columns + column]), at = 4 * ((s.rows - 1 - row) * s.columns + column);
        out[at] = r; out[at + 1] = g; out[at + 2] = b; out[at + 3] = 255;
      }
    }
    return out;
  }

  // The field at most `most` cells a side: each cell of the mesh the lowest
  // of the cells it covers, so a narrow cut stays in sight. Its vertices are
  // the cells' centres.
  function mesh(s, most) {
    const every = Math.max(1, Math.ceil(Math.max(s.columns, s.rows) / most));
    const columns = Math.ceil(s.columns / every), rows = Math.ceil(s.rows / every), z = new Float32Array(columns * rows);
    for (let row = 0; row < rows; row++) {
      for (let column = 0; column < columns; column++) {
        let low = Infinity;
        for (let r = row * every; r < Math.min(s.rows, (row + 1) * every); r++)
          for (let c = column * every; c < Math.min(s.columns, (column + 1) * every); c++) low = Math.min(low, s.heights[r * s.columns + c]);
        z[row * columns + column] = low;
      }
    }
    const step = s.step * every;
    return { columns, rows, z, x: (c) => Math.min(s.max[0], s.min[0] + (c + 0.5) * step),
             y: (r) => Math.min(s.max[1], s.min[1] + (r + 0.5) * step) };
  }

  // How bright a face of normal n is under a light from above-left, 0.35 to 1.
  const LIGHT = (() => { const l = [-0.4, 0.5, 0.77], n = Math.hypot(...l); return l.map((c) => c / n); })();
  function brightness(nx, ny, nz) {
    const n = Math.hypot(nx, ny, nz);
    return 0.35 + 0.65 * Math.max(0, (nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2]) / n);
  }

  // The cells cut below `z`: their count and the box of their centres.
  function cutBelow(s, z) {
    let count = 0, x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    for (let row = 0; row < s.rows; row++) {
      for (let column = 0; column < s.columns; column++) {
        if (!(s.heights[row * s.columns + column] < z)) continue;
        count++;
        const x = cellX(s, column) + s.step / 2, y = cellY(s, row) + s.step / 2;
        x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
      }
    }
    return { count, min: [x0, y0], max: [x1, y1] };
  }

  return { of, heightAt, colourOf, heightImage, mesh, brightness, cutBelow };
})();
