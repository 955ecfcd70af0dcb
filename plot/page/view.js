// The view: the path drawn into its canvas, and above it, in a canvas of
// their own, what changes as the user works (the chosen moves, the measure,
// the tool), so that a big path is not drawn again for them.
const viewBox = document.getElementById("view"), canvas = document.getElementById("path");
const overCanvas = document.getElementById("over");
// A big path is drawn into the canvas's pixels, read back every time.
const ctx = canvas.getContext("2d", { willReadFrequently: true }), overCtx = overCanvas.getContext("2d");
const PIECE = 4000;  // segments stroked at a time: the browser strokes many short paths far faster than one long one

function projectAll() {
  const v = state.view;
  v.axes = Geometry.axes(v.yaw, v.pitch);
  for (const p of programs) Geometry.project(p.xyz, p.pointCount, v.axes, p.u, p.v);
}
function setView(name) {
  const v = state.view;
  v.name = name;
  [v.yaw, v.pitch] = Geometry.angles(name);
  for (const n of Object.keys(Geometry.VIEWS)) document.getElementById("view-" + n).classList.toggle("on", n === name);
  projectAll();
  restyle();
  fit();
}
function turn(dYaw, dPitch) {
  const v = state.view;
  [v.yaw, v.pitch] = Geometry.turned(v.yaw, v.pitch, dYaw, dPitch);
  projectAll();
  state.drawing.quick = true;
  redraw();
}
// The path's extent in the view, and the stock's when it is shown.
function shownBounds() {
  const b = Geometry.bounds(programs), a = state.view.axes;
  if (!STOCK || !state.layers.stock) return b;
  for (const x of [STOCK.min[0], STOCK.max[0]]) for (const y of [STOCK.min[1], STOCK.max[1]]) for (const z of [STOCK.min[2], STOCK.max[2]]) {
    const u = a.ax * x + a.ay * y, w = a.bx * x + a.by * y + a.bz * z;
    b.minU = Math.min(b.minU, u); b.maxU = Math.max(b.maxU, u); b.minV = Math.min(b.minV, w); b.maxV = Math.max(b.maxV, w);
  }
  return b;
}
function fit() {
  const v = state.view, { centre, scale } = Geometry.fitted(shownBounds(), v.axes, v.width, v.height);
  v.centre = centre; v.scale = scale;
  state.drawing.snapshot = null;
  draw();
}
function zoomAt(factor, px, py) {
  takeSnapshot();
  Object.assign(state.view, Geometry.zoomedAt(state.view, factor, px, py));
  redraw();
}
function panBy(dx, dy) {
  takeSnapshot();
  state.view.centre = Geometry.pannedBy(state.view, dx, dy);
  redraw();
}
function resize() {
  const v = state.view;
  v.ratio = window.devicePixelRatio || 1;
  v.width = viewBox.clientWidth; v.height = viewBox.clientHeight;
  for (const c of [canvas, overCanvas]) {
    c.width = Math.round(v.width * v.ratio); c.height = Math.round(v.height * v.ratio);
    c.style.width = v.width + "px"; c.style.height = v.height + "px";
  }
}

// --- the styles of the moves, and the Z scale of the top view
function zBanded() { return state.view.name === "top" && state.zRange.banded; }
function restyle() {
  const banded = zBanded(), range = state.zRange, findings = state.layers.findings;
  for (const p of programs) {
    for (let i = 0; i < p.pointCount; i++) {
      p.style[i] = p === A && findings && p.pointFinding[i] ? STYLE_FINDING : p.pointRapid[i] ? STYLE_RAPID
        : banded ? Geometry.zBand(p.xyz[3 * i + 2], range, Z_COLOURS.length) : 0;
    }
  }
  const zscale = document.getElementById("zscale");
  zscale.replaceChildren();
  zscale.style.display = banded && state.layers.cut ? "" : "none";
  if (!banded) return;
  for (let k = Z_COLOURS.length - 1; k >= 0; k--) {
    const row = document.createElement("div"), swatch = document.createElement("b");
    swatch.style.background = Z_COLOURS[k];
    row.append(swatch, Format.zBandRange(range, k, Z_COLOURS.length));
    zscale.append(row);
  }
}
// The mended copy shows with its layer, in the styles of the original.
function styleShown(p, style) {
  if (p === M) return state.layers.mended;
  return style === STYLE_FINDING ? state.layers.findings : style === STYLE_RAPID ? state.layers.rapid : state.layers.cut;
}
function styleColour(style) {
  return style === STYLE_FINDING ? COLOURS.finding : style === STYLE_RAPID ? COLOURS.rapid
    : zBanded() ? Z_COLOURS[style] : COLOURS.cut;
}
function shownStyles(p) {
  const shown = new Uint8Array(STYLES);
  for (let style = 0; style < STYLES; style++) shown[style] = styleShown(p, style) ? 1 : 0;
  return shown;
}

// A path of every move of one style (-1: of any) from point `first` to
// `end`; moves within a pixel of the last one drawn are merged into it.
// `stride` > 1 draws every so many points only, while the view turns.
function strokeStyle(g, o, p, style, colour, lineWidth, first, end, stride) {
  const { u, v } = p, styles = p.style, k = o.k;
  g.strokeStyle = colour; g.lineWidth = lineWidth;
  g.beginPath();
  let open = false, lastX = 0, lastY = 0, segments = 0;
  for (let i = Math.max(first, stride); i < end; i += stride) {
    if (style >= 0 && styles[i] !== style) { open = false; continue; }
    const x = o.x + u[i] * k, y = o.y - v[i] * k;
    if (!open) {
      g.moveTo(o.x + u[i - stride] * k, o.y - v[i - stride] * k);
      g.lineTo(x, y);
      open = true; lastX = x; lastY = y; segments++;
    } else if (Math.abs(x - lastX) >= 0.5 || Math.abs(y - lastY) >= 0.5 || i + stride >= end) {
      g.lineTo(x, y); lastX = x; lastY = y; segments++;
    }
    if (segments >= PIECE) {
      g.stroke(); g.beginPath(); g.moveTo(lastX, lastY); segments = 0;
    }
  }
  g.stroke();
}
// Every shown style of a program. The mended copy is an outline in its
// colour with its moves in the original's colours inside, so the Z bands
// show through it.
function strokeProgram(o, p, stride) {
  if (p === M) {
    if (!styleShown(M, 0)) return;
    strokeStyle(ctx, o, M, -1, COLOURS.mended, 4.5, 0, M.pointCount, stride);
  }
  for (let style = 0; style < STYLES; style++) {
    if (!styleShown(p, style)) continue;
    strokeStyle(ctx, o, p, style, styleColour(style), style === STYLE_FINDING ? 2.4 : 1.6, 0, p.pointCount, stride);
  }
}

// --- a big path, drawn straight into the canvas's pixels: its circles, its
// moves a device pixel wide (a line with a finding two, on top, the mended
// copy's outline three) and its arc points. The browser's own strokes of a
// million moves and circles take seconds.
function packed(colour) {
  const n = parseInt(colour.slice(1), 16);
  return (0xff000000 | (n & 0xff) << 16 | (n & 0xff00) | (n >> 16)) >>> 0;
}
const clip = new Float64Array(4);  // the clipped line of plotLine
// One line into the pixels, `width` 1, 2 or 3 device pixels wide, clipped to them.
function plotLine(r, x0, y0, x1, y1, colour, width) {
  const w = r.width, h = r.height, pixels = r.pixels;
  if (!(x0 >= 0 && x0 <= w - 1 && y0 >= 0 && y0 <= h - 1 && x1 >= 0 && x1 <= w - 1 && y1 >= 0 && y1 <= h - 1)) {
    if (!Geometry.clipped(x0, y0, x1, y1, w - 1, h - 1, clip)) return;
    x0 = clip[0]; y0 = clip[1]; x1 = clip[2]; y1 = clip[3];
  }
  const dx = x1 - x0, dy = y1 - y0, steps = Math.ceil(Math.max(Math.abs(dx), Math.abs(dy)));
  if (!(steps >= 0)) return;  // NaN
  const stepX = steps > 0 ? dx / steps : 0, stepY = steps > 0 ? dy / steps : 0;
  let x = x0 + 0.5, y = y0 + 0.5;
  for (let n = 0; n <= steps; n++, x += stepX, y += stepY) {
    const px = Math.min(w - 1, x | 0), py = Math.min(h - 1, y | 0), at = py * w + px;
    pixels[at] = colour;
    if (width === 2) {
      if (px + 1 < w) pixels[at + 1] = colour;
      if (py + 1 < h) pixels[at + w] = colour;
    } else if (width === 3) {
      for (let ry = Math.max(0, py - 1); ry <= Math.min(h - 1, py + 1); ry++) {
        for (let rx = Math.max(0, px - 1); rx <= Math.min(w - 1, px + 1); rx++) pixels[ry * w + rx] = colour;
      }
    }
  }
}
function rasterProgram(r, o, p, stride, colours, outline) {
  const { u, v } = p, styles = p.style, ox = o.x, oy = o.y, k = o.k;
  for (const findings of [false, true]) {
    for (let i = stride; i < p.pointCount; i += stride) {
      const style = styles[i], colour = outline || colours[style];
      if (colour === 0 || (style === STYLE_FINDING) !== findings) continue;
      plotLine(r, ox + u[i - stride] * k, oy - v[i - stride] * k, ox + u[i] * k, oy - v[i] * k, colour,
               outline ? 3 : findings ? 2 : 1);
    }
  }
}
function rasterPath(o, stride) {
  const image = ctx.getImageData(0, 0, canvas.width, canvas.height);
  const r = { pixels: new Uint32Array(image.data.buffer), width: canvas.width, height: canvas.height };
  const ratio = state.view.ratio, device = { x: o.x * ratio, y: o.y * ratio, k: o.k * ratio };
  if (state.layers.circles) for (const p of programs) if (p === A || state.layers.mended) rasterCircles(r, device, p, packed(p === M ? COLOURS.mended : COLOURS.circle));
  const colours = new Uint32Array(STYLES);
  for (const p of programs) {
    for (let style = 0; style < STYLES; style++) colours[style] = styleShown(p, style) ? packed(styleColour(style)) : 0;
    if (p === M && state.layers.mended) rasterProgram(r, device, M, stride, colours, packed(COLOURS.mended));
    rasterProgram(r, device, p, stride, colours, 0);
  }
  if (state.layers.dots) {
    // No closer than a few pixels apart, as drawDots.
    const dot = packed(COLOURS.dot), { u, v } = A, size = Math.max(1, Math.round(1.5 * ratio)), apart = 4 * ratio;
    const w = r.width, h = r.height;
    let lastX = -1e9, lastY = -1e9;
    for (let i = 0; i < A.pointCount; i += stride) {
      if (!Data.isArcPoint(A, i)) continue;
      const x = Math.round(device.x + u[i] * device.k), y = Math.round(device.y - v[i] * device.k);
      if (Math.abs(x - lastX) < apart && Math.abs(y - lastY) < apart) continue;
      if (x < size || y < size || x >= w - size || y >= h - size) continue;
      lastX = x; lastY = y;
      for (let dy = -size; dy <= size; dy++) for (let at = (y + dy) * w + x - size, end = at + 2 * size; at <= end; at++) r.pixels[at] = dot;
    }
  }
  ctx.putImageData(image, 0, 0);
}
// The circles as polygons of a few pixels a side (see drawCircles).
function rasterCircles(r, o, p, colour) {
  const { circles, circleBlocks } = p, a = state.view.axes, w = r.width, h = r.height;
  for (let c = 0; c < circleBlocks.length; c++) {
    if (sameCircle(circles, c)) continue;
    const cx = circles[3 * c], cy = circles[3 * c + 1], radius = circles[3 * c + 2] * o.k, z = p.endZ[circleBlocks[c]];
    if (!(radius >= 1)) continue;
    const x = o.x + Geometry.uOf(a, cx, cy) * o.k, y = o.y - Geometry.vOf(a, cx, cy, z) * o.k;
    if (x + radius < 0 || x - radius > w || y + radius < 0 || y - radius > h) continue;
    const steps = Math.max(6, Math.min(48, Math.ceil(radius / 3)));
    const turnCos = Math.cos(2 * Math.PI / steps), turnSin = Math.sin(2 * Math.PI / steps);
    let cos = 1, sin = 0, px = x + radius * a.ax, py = y - radius * a.bx;
    for (let n = 0; n < steps; n++) {
      const next = cos * turnCos - sin * turnSin;
      sin = sin * turnCos + cos * turnSin; cos = next;
      const qx = x + radius * (a.ax * cos + a.ay * sin), qy = y - radius * (a.bx * cos + a.by * sin);
      plotLine(r, px, py, qx, qy, colour, 1);
      px = qx; py = qy;
    }
  }
}
// The quarters of one circle come one after the other and are drawn once.
function sameCircle(circles, c) {
  return c > 0 && circles[3 * c] === circles[3 * c - 3] && circles[3 * c + 1] === circles[3 * c - 2] &&
         circles[3 * c + 2] === circles[3 * c - 1];
}

// --- a path of fewer points, drawn by the browser's strokes
// The SURFACE/ circles, lightly: each the projection of a circle in its
// plane at the Z of its arc's end.
function drawCircles(o, p) {
  const { width, height, axes: a } = state.view;
  ctx.strokeStyle = p === M ? COLOURS.mended : COLOURS.circle; ctx.lineWidth = 1;
  ctx.beginPath();
  const { circles, circleBlocks } = p;
  for (let c = 0, count = 0; c < circleBlocks.length; c++) {
    if (sameCircle(circles, c)) continue;
    const cx = circles[3 * c], cy = circles[3 * c + 1], r = circles[3 * c + 2], z = p.endZ[circleBlocks[c]];
    const pixels = r * o.k;
    if (!(pixels >= 1)) continue;
    const x = o.x + Geometry.uOf(a, cx, cy) * o.k, y = o.y - Geometry.vOf(a, cx, cy, z) * o.k;
    if (x + pixels < 0 || x - pixels > width || y + pixels < 0 || y - pixels > height) continue;
    if (state.view.name === "top") {
      ctx.moveTo(x + pixels, y); ctx.arc(x, y, pixels, 0, 2 * Math.PI);
    } else {
      const steps = Math.max(12, Math.min(96, Math.ceil(pixels / 3)));
      for (let k = 0; k <= steps; k++) {
        const t = 2 * Math.PI * k / steps, qx = cx + r * Math.cos(t), qy = cy + r * Math.sin(t);
        const sx = o.x + Geometry.uOf(a, qx, qy) * o.k, sy = o.y - Geometry.vOf(a, qx, qy, z) * o.k;
        if (k === 0) ctx.moveTo(sx, sy); else ctx.lineTo(sx, sy);
      }
    }
    if (++count % (PIECE / 8) === 0) { ctx.stroke(); ctx.beginPath(); }
  }
  ctx.stroke();
}
// Arc points, no closer than a few pixels apart, filled in pieces.
function drawDots(o, p, stride) {
  const { u, v } = p, { width, height } = state.view;
  ctx.fillStyle = COLOURS.dot;
  ctx.beginPath();
  let lastX = -1e9, lastY = -1e9, dots = 0;
  for (let i = 0; i < p.pointCount; i += stride) {
    if (!Data.isArcPoint(p, i)) continue;
    const x = o.x + u[i] * o.k, y = o.y - v[i] * o.k;
    if (Math.abs(x - lastX) < 4 && Math.abs(y - lastY) < 4) continue;
    if (x < -2 || x > width + 2 || y < -2 || y > height + 2) continue;
    ctx.rect(x - 1.5, y - 1.5, 3, 3); lastX = x; lastY = y;
    if (++dots % PIECE === 0) { ctx.fill(); ctx.beginPath(); }
  }
  ctx.fill();
}
// The arcs left without points (they call for more than a million): their chord, dashed.
function drawUncut(o, p) {
  if (p.uncut.size === 0) return;
  ctx.save();
  ctx.setLineDash([6, 4]); ctx.strokeStyle = COLOURS.uncut; ctx.lineWidth = 2.4;
  ctx.beginPath();
  for (const b of p.uncut.keys()) {
    const [first, end] = Data.blockPoints(p, b);
    for (let i = Math.max(first, 1); i < end; i++) {
      ctx.moveTo(o.x + p.u[i - 1] * o.k, o.y - p.v[i - 1] * o.k); ctx.lineTo(o.x + p.u[i] * o.k, o.y - p.v[i] * o.k);
    }
  }
  ctx.stroke();
  ctx.restore();
}
function drawAxes() {
  const a = state.view.axes, x0 = 30, y0 = state.view.height - 48, length = 22;
  for (const [name, colour, wx, wy, wz] of [["X", "#c0392b", 1, 0, 0], ["Y", "#27ae60", 0, 1, 0], ["Z", "#2c6fbb", 0, 0, 1]]) {
    const dx = Geometry.uOf(a, wx, wy) * length, dy = -Geometry.vOf(a, wx, wy, wz) * length;
    if (Math.abs(dx) + Math.abs(dy) < 2) continue;
    ctx.strokeStyle = colour; ctx.fillStyle = colour; ctx.lineWidth = 1.5;
    ctx.beginPath(); ctx.moveTo(x0, y0); ctx.lineTo(x0 + dx, y0 + dy); ctx.stroke();
    ctx.font = "11px sans-serif"; ctx.fillText(name, x0 + dx * 1.25 - 3, y0 + dy * 1.25 + 4);
  }
}
function scaleBar() {
  const { width, height, scale } = state.view, length = Geometry.roundLength(width / 5 / scale), pixels = length * scale;
  const x = 64, y = height - 18;
  ctx.beginPath(); ctx.moveTo(x, y - 5); ctx.lineTo(x, y); ctx.lineTo(x + pixels, y); ctx.lineTo(x + pixels, y - 5);
  ctx.strokeStyle = "#000"; ctx.lineWidth = 1.5; ctx.stroke();
  ctx.fillStyle = "#000"; ctx.font = "13px sans-serif";
  ctx.fillText(Number(length.toPrecision(6)) + " мм", x + pixels + 8, y);
}

// The whole picture: the path (every `stride`-th point of a big one while it
// turns), then what lies over it.
function draw(quick) {
  const { width, height, ratio } = state.view, o = Geometry.origin(state.view), layers = state.layers;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.fillStyle = "#fff"; ctx.fillRect(0, 0, width, height);
  drawStock(o, quick);
  ctx.lineJoin = "bevel"; ctx.lineCap = "butt";
  const total = programs.reduce((n, p) => n + p.pointCount, 0);
  const stride = quick ? Math.max(1, Math.ceil(total / BIG)) : 1;
  if (total >= BIG) {
    rasterPath(o, stride);
  } else {
    if (layers.circles) for (const p of programs) if (p === A || layers.mended) drawCircles(o, p);
    if (M) strokeProgram(o, M, stride);
    strokeProgram(o, A, stride);
    if (layers.dots) drawDots(o, A, stride);
  }
  if (layers.findings) drawUncut(o, A);
  if (layers.start && A.pointCount > 0) {
    ctx.beginPath(); ctx.arc(o.x + A.u[0] * o.k, o.y - A.v[0] * o.k, 5, 0, 2 * Math.PI);
    ctx.fillStyle = COLOURS.start; ctx.fill();
  }
  if (state.view.name !== "3d") scaleBar();
  drawAxes();
  state.drawing.drawnMoves = A.pointCount;
  drawOver();
}

// --- over the path: the chosen moves, the measure and the tool
function drawOver() {
  const { width, height, ratio } = state.view, o = Geometry.origin(state.view), g = overCtx;
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, width, height);
  g.lineJoin = "bevel"; g.lineCap = "butt";
  if (state.selected) {
    const first = Data.blockPoints(A, state.selected.first)[0], end = Data.blockPoints(A, state.selected.end - 1)[1];
    strokeStyle(g, o, A, -1, COLOURS.selected, 4, first, end, 1);
    g.fillStyle = COLOURS.selected;
    for (let i = first; i < end; i++) g.fillRect(o.x + A.u[i] * o.k - 3, o.y - A.v[i] * o.k - 3, 6, 6);
  }
  if (M && state.layers.mended && state.selectedMended) {
    const [m0, m1] = state.selectedMended;
    strokeStyle(g, o, M, -1, COLOURS.mended, 4, Data.blockPoints(M, m0)[0], Data.blockPoints(M, m1 - 1)[1], 1);
  }
  drawMeasure(g);
  drawTool(g);
}
function drawMeasure(g) {
  if (!state.measuring || state.measured.length === 0) return;
  const at = state.measured.map((m) => Geometry.screenOf(state.view, ...m.point));
  g.strokeStyle = COLOURS.measure; g.lineWidth = 1.2; g.setLineDash([4, 3]);
  g.beginPath(); g.moveTo(at[0][0], at[0][1]);
  if (at.length > 1) g.lineTo(at[1][0], at[1][1]);
  g.stroke(); g.setLineDash([]);
  g.fillStyle = COLOURS.measure;
  for (const [x, y] of at) g.fillRect(x - 3, y - 3, 6, 6);
}
// The tool: a disc at its point, its axis up along Z where the view shows Z;
// with the stock, its body as well, of its diameter, at the tool's place or
// at the end of the block chosen.
function drawTool(g) {
  const chosen = STOCK && !state.tool.shown && state.selected;
  if (!state.tool.shown && !chosen) return;
  const point = Timing.toolAt(A, chosen ? { block: state.selected.end - 1, fraction: 1 } : state.tool.at);
  if (!point) return;
  if (STOCK) drawToolBody(g, point, STOCK.tool.diameter / 2);
  if (!state.tool.shown) return;
  const [x, y] = Geometry.screenOf(state.view, ...point), up = state.view.axes.bz * 28;
  if (Math.abs(up) > 1) {
    g.strokeStyle = COLOURS.toolEdge; g.lineWidth = 3;
    g.beginPath(); g.moveTo(x, y); g.lineTo(x, y - up); g.stroke();
  }
  g.beginPath(); g.arc(x, y, 6, 0, 2 * Math.PI);
  g.fillStyle = COLOURS.tool; g.fill();
  g.strokeStyle = COLOURS.toolEdge; g.lineWidth = 1.5; g.stroke();
}

// The tool's body: the circles of its end and of its shank two diameters
// above, and the lines that join them on either side.
function drawToolBody(g, [x, y, z], radius) {
  const a = state.view.axes, sides = Math.atan2(a.ay, a.ax), height = 4 * radius;
  const at = (angle, up) => Geometry.screenOf(state.view, x + radius * Math.cos(angle), y + radius * Math.sin(angle), z + up);
  g.strokeStyle = COLOURS.toolEdge; g.lineWidth = 1.5; g.fillStyle = "rgba(255,204,0,0.35)";
  for (const up of [height, 0]) {
    g.beginPath();
    for (let k = 0; k <= 48; k++) { const [px, py] = at(2 * Math.PI * k / 48, up); if (k === 0) g.moveTo(px, py); else g.lineTo(px, py); }
    g.fill(); g.stroke();
  }
  g.beginPath();
  for (const angle of [sides, sides + Math.PI]) {
    const [x0, y0] = at(angle, 0), [x1, y1] = at(angle, height);
    g.moveTo(x0, y0); g.lineTo(x1, y1);
  }
  g.stroke();
}

// --- the stock: its heights as a picture from above, a shaded mesh in the other views
const stockDrawing = { image: null, meshes: new Map() };
function drawStock(o, quick) {
  if (!STOCK || !state.layers.stock) return;
  if (state.view.name === "top") return drawStockFromAbove();
  const most = quick ? 60 : 160;
  if (!stockDrawing.meshes.has(most)) stockDrawing.meshes.set(most, Stock.mesh(STOCK, most));
  const m = stockDrawing.meshes.get(most), a = state.view.axes;
  // Farthest first: the depth runs along a x b, out of the screen.
  const dx = a.ay * a.bz, dy = -a.ax * a.bz, dz = a.ax * a.by - a.ay * a.bx;
  const faces = [];
  for (let r = 0; r + 1 < m.rows; r++) {
    for (let c = 0; c + 1 < m.columns; c++) {
      const x0 = m.x(c), x1 = m.x(c + 1), y0 = m.y(r), y1 = m.y(r + 1);
      const z00 = m.z[r * m.columns + c], z10 = m.z[r * m.columns + c + 1], z01 = m.z[(r + 1) * m.columns + c], z11 = m.z[(r + 1) * m.columns + c + 1];
      const depth = dx * (x0 + x1) / 2 + dy * (y0 + y1) / 2 + dz * (z00 + z10 + z01 + z11) / 4;
      faces.push([depth, x0, x1, y0, y1, z00, z10, z01, z11]);
    }
  }
  faces.sort((f, h) => f[0] - h[0]);
  const u = (x, y) => o.x + (a.ax * x + a.ay * y) * o.k, v = (x, y, z) => o.y - (a.bx * x + a.by * y + a.bz * z) * o.k;
  for (const [, x0, x1, y0, y1, z00, z10, z01, z11] of faces) {
    // The normal of the face from its diagonals.
    const p = [x1 - x0, y1 - y0, z11 - z00], q = [x0 - x1, y1 - y0, z01 - z10];
    const light = Stock.brightness(p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]);
    const [cr, cg, cb] = Stock.colourOf(STOCK, Math.min(z00, z10, z01, z11));
    ctx.fillStyle = "rgb(" + Math.round(cr * light) + "," + Math.round(cg * light) + "," + Math.round(cb * light) + ")";
    ctx.beginPath();
    ctx.moveTo(u(x0, y0), v(x0, y0, z00)); ctx.lineTo(u(x1, y0), v(x1, y0, z10));
    ctx.lineTo(u(x1, y1), v(x1, y1, z11)); ctx.lineTo(u(x0, y1), v(x0, y1, z01));
    ctx.closePath(); ctx.fill();
  }
}
// A cell a pixel of a picture, scaled to the stock's box.
function drawStockFromAbove() {
  if (!stockDrawing.image) {
    const picture = document.createElement("canvas");
    picture.width = STOCK.columns; picture.height = STOCK.rows;
    picture.getContext("2d").putImageData(new ImageData(Stock.heightImage(STOCK), STOCK.columns, STOCK.rows), 0, 0);
    stockDrawing.image = picture;
  }
  const [x0, y0] = Geometry.screenOf(state.view, STOCK.min[0], STOCK.max[1], 0);
  const [x1, y1] = Geometry.screenOf(state.view, STOCK.max[0], STOCK.min[1], 0);
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(stockDrawing.image, x0, y0, x1 - x0, y1 - y0);
  ctx.imageSmoothingEnabled = true;
}

// --- drawing while the view moves: a big path is moved as a picture, or
// drawn in part while it turns, and drawn again whole once it rests
function takeSnapshot() {
  const d = state.drawing;
  if (A.pointCount < BIG || d.snapshot) return;
  d.snapshot = document.createElement("canvas");
  d.snapshot.width = canvas.width; d.snapshot.height = canvas.height;
  d.snapshot.getContext("2d").drawImage(canvas, 0, 0);
  const o = Geometry.origin(state.view);
  d.snapU = (state.view.width / 2 - o.x) / o.k; d.snapV = (o.y - state.view.height / 2) / o.k; d.snapScale = o.k;
}
function redraw() {
  const d = state.drawing;
  if (d.frame) return;
  d.frame = requestAnimationFrame(() => {
    d.frame = 0;
    clearTimeout(d.restTimer);
    if (d.quick) {
      d.snapshot = null;
      draw(true);
      d.restTimer = setTimeout(() => { d.quick = false; draw(); }, 150);
      return;
    }
    if (!d.snapshot) { draw(); return; }
    const { width, height, ratio, scale } = state.view, o = Geometry.origin(state.view);
    const centreU = (width / 2 - o.x) / o.k, centreV = (o.y - height / 2) / o.k, k = scale / d.snapScale;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = "#fff"; ctx.fillRect(0, 0, canvas.width, canvas.height);
    const dx = ((d.snapU - centreU) * scale + width / 2 - width / 2 * k) * ratio;
    const dy = (-(d.snapV - centreV) * scale + height / 2 - height / 2 * k) * ratio;
    ctx.drawImage(d.snapshot, dx, dy, canvas.width * k, canvas.height * k);
    drawOver();
    d.restTimer = setTimeout(() => { d.snapshot = null; draw(); }, 150);
  });
}
