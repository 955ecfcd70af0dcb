// The views: an orthographic projection of the path, turned by `yaw` about Z
// and tilted by `pitch` (90 degrees: seen from above). The screen's right is
// the unit vector a, its up b. A view is a plain record: its axes, `centre`
// (the world point at the canvas's centre), `scale` (pixels a millimetre)
// and the canvas's `width` and `height` in CSS pixels.
const Geometry = (() => {
  // Yaw and pitch in degrees of each named view.
  const VIEWS = { top: [0, 90], front: [0, 0], side: [90, 0], "3d": [-30, 60] };
  // The axes each flat view shows, across and up; the 3D view has none.
  const AXES_SHOWN = { top: ["X", "Y"], front: ["X", "Z"], side: ["Y", "Z"] };

  function axes(yaw, pitch) {
    return { ax: Math.cos(yaw), ay: Math.sin(yaw),
             bx: -Math.sin(yaw) * Math.sin(pitch), by: Math.cos(yaw) * Math.sin(pitch), bz: Math.cos(pitch) };
  }
  function angles(name) { return VIEWS[name].map((degrees) => degrees * Math.PI / 180); }
  // The yaw and pitch after a turn: the pitch stays between straight below and straight above.
  function turned(yaw, pitch, dYaw, dPitch) {
    return [yaw + dYaw, Math.max(-Math.PI / 2, Math.min(Math.PI / 2, pitch + dPitch))];
  }

  // Every point's place across (u) and up (v) the screen, in millimetres.
  function project(xyz, count, a, u, v) {
    const { ax, ay, bx, by, bz } = a;
    for (let i = 0; i < count; i++) {
      const x = xyz[3 * i], y = xyz[3 * i + 1], z = xyz[3 * i + 2];
      u[i] = ax * x + ay * y; v[i] = bx * x + by * y + bz * z;
    }
  }
  function uOf(a, x, y) { return a.ax * x + a.ay * y; }
  function vOf(a, x, y, z) { return a.bx * x + a.by * y + a.bz * z; }

  // Where u = 0 and v = 0 fall on the canvas, and the pixels a millimetre:
  // a point is drawn at (origin.x + u k, origin.y - v k).
  function origin(view) {
    const a = view.axes, [x, y, z] = view.centre;
    return { x: view.width / 2 - uOf(a, x, y) * view.scale, y: view.height / 2 + vOf(a, x, y, z) * view.scale, k: view.scale };
  }
  function screenOf(view, x, y, z) {
    const o = origin(view), a = view.axes;
    return [o.x + uOf(a, x, y) * o.k, o.y - vOf(a, x, y, z) * o.k];
  }
  // The u and v seen at a pixel of the canvas.
  function placeAt(view, px, py) {
    const o = origin(view);
    return [(px - o.x) / o.k, (o.y - py) / o.k];
  }
  // The world point seen at a pixel (on the plane through the centre).
  function worldAt(view, px, py) {
    const a = view.axes, du = (px - view.width / 2) / view.scale, dv = -(py - view.height / 2) / view.scale;
    const c = view.centre;
    return [c[0] + du * a.ax + dv * a.bx, c[1] + du * a.ay + dv * a.by, c[2] + dv * a.bz];
  }
  // The centre that keeps the world point w at the pixel (px, py) at `scale`.
  function centreKeeping(view, w, px, py, scale) {
    const a = view.axes, du = (px - view.width / 2) / scale, dv = -(py - view.height / 2) / scale;
    return [w[0] - du * a.ax - dv * a.bx, w[1] - du * a.ay - dv * a.by, w[2] - dv * a.bz];
  }
  function zoomedAt(view, factor, px, py) {
    const scale = view.scale * factor;
    return { centre: centreKeeping(view, worldAt(view, px, py), px, py, scale), scale };
  }
  function pannedBy(view, dx, dy) {
    return centreKeeping(view, worldAt(view, view.width / 2 - dx, view.height / 2 - dy), view.width / 2, view.height / 2, view.scale);
  }

  // The extents of the projected points of the programs.
  function bounds(programs) {
    let minU = Infinity, maxU = -Infinity, minV = Infinity, maxV = -Infinity;
    for (const p of programs) {
      const { u, v } = p;
      for (let i = 0; i < p.pointCount; i++) {
        if (u[i] < minU) minU = u[i]; if (u[i] > maxU) maxU = u[i];
        if (v[i] < minV) minV = v[i]; if (v[i] > maxV) maxV = v[i];
      }
    }
    if (minU > maxU) { minU = maxU = minV = maxV = 0; }
    return { minU, maxU, minV, maxV };
  }
  // The centre and scale that show the whole box, 20 pixels from the canvas's edges.
  function fitted(box, a, width, height) {
    const w = Math.max(box.maxU - box.minU, 1e-9), h = Math.max(box.maxV - box.minV, 1e-9);
    const u = box.minU / 2 + box.maxU / 2, v = box.minV / 2 + box.maxV / 2;
    let scale = Math.min((width - 40) / w, (height - 40) / h);
    if (!isFinite(scale) || scale <= 0) scale = 1;
    // The world point seen at (u, v): a and b are orthonormal.
    return { centre: [u * a.ax + v * a.bx, u * a.ay + v * a.by, v * a.bz], scale };
  }

  // The part of the line from (x0, y0) to (x1, y1) inside [0, w] x [0, h]
  // (Liang and Barsky) into `out` as x0, y0, x1, y1; false when none is.
  function clipped(x0, y0, x1, y1, w, h, out) {
    const dx = x1 - x0, dy = y1 - y0;
    let from = 0, to = 1;
    for (let edge = 0; edge < 4; edge++) {  // left, right, top, bottom: the line is inside where p t <= q
      const p = edge === 0 ? -dx : edge === 1 ? dx : edge === 2 ? -dy : dy;
      const q = edge === 0 ? x0 : edge === 1 ? w - x0 : edge === 2 ? y0 : h - y0;
      if (p === 0) { if (q < 0) return false; continue; }
      const r = q / p;
      if (p < 0) { if (r > to) return false; if (r > from) from = r; } else { if (r < from) return false; if (r < to) to = r; }
    }
    out[0] = x0 + from * dx; out[1] = y0 + from * dy; out[2] = x0 + to * dx; out[3] = y0 + to * dy;
    return true;
  }

  // The Z range of the cutting moves of the programs, for the top view's bands.
  function cuttingZ(programs) {
    let min = Infinity, max = -Infinity;
    for (const p of programs) for (let i = 0; i < p.pointCount; i++) {
      if (p.pointRapid[i]) continue;
      const z = p.xyz[3 * i + 2];
      if (z < min) min = z; if (z > max) max = z;
    }
    return { min, max, banded: max - min > 1e-9 };
  }
  function zBand(z, range, bands) {
    return Math.max(0, Math.min(bands - 1, Math.floor((z - range.min) / (range.max - range.min) * bands)));
  }
  // The longest round length (1, 2 or 5 times a power of ten) up to `limit`.
  function roundLength(limit) {
    const power = Math.pow(10, Math.floor(Math.log10(limit)));
    for (const f of [5, 2, 1]) if (f * power <= limit) return f * power;
    return power;
  }

  return { VIEWS, AXES_SHOWN, axes, angles, turned, project, uOf, vOf, origin, screenOf, placeAt, worldAt, zoomedAt,
           pannedBy, bounds, fitted, clipped, cuttingZ, zBand, roundLength };
})();
