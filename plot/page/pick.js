// What the pointer points at: the move of a program nearest it in the view
// in hand, and the point of that move it stands for. Places are in the
// view's millimetres (a point's u and v), tolerances too.
const Pick = (() => {
  // The move nearest the place (wu, wv) within `tolerance`: the point it
  // ends at (the path's first point stands for itself) and how far along it
  // the nearest place is (t, from 0 to 1); move -1 when none is near.
  // `shown[style]` says whether moves of a style are drawn. Moves within
  // `tie` of the nearest are told apart by: a move of block `prefer` first,
  // then the one whose end is nearer, then a cutting move before a
  // positioning one, then the later one. So where moves stack (a plunge seen
  // from above) the pick is the block in hand, or else the last cutting move
  // to arrive there, never one that only leaves it.
  function nearestMove(p, shown, wu, wv, tolerance, tie, prefer) {
    const { u, v, style, pointBlock, pointRapid } = p, reach = tolerance * tolerance;
    let move = -1, best = Infinity, bestT = 0, bestEnd = Infinity, bestPreferred = false, bestCuts = false;
    for (let i = 0; i < p.pointCount; i++) {
      if (!shown[style[i]]) continue;
      const bu = u[i], bv = v[i], au = i > 0 ? u[i - 1] : bu, av = i > 0 ? v[i - 1] : bv;
      if (wu < Math.min(au, bu) - tolerance || wu > Math.max(au, bu) + tolerance ||
          wv < Math.min(av, bv) - tolerance || wv > Math.max(av, bv) + tolerance) continue;
      const eu = bu - au, ev = bv - av, length = eu * eu + ev * ev;
      let t = length > 0 ? ((wu - au) * eu + (wv - av) * ev) / length : 1;
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      const fu = au + t * eu - wu, fv = av + t * ev - wv, squared = fu * fu + fv * fv;
      if (squared > reach) continue;
      const distance = Math.sqrt(squared), end = Math.hypot(bu - wu, bv - wv);
      const preferred = pointBlock[i] === prefer, cuts = pointRapid[i] === 0;
      const nearer = distance < best - tie ? true : distance > best + tie ? false
        : preferred !== bestPreferred ? preferred : Math.abs(end - bestEnd) > tie ? end < bestEnd
        : cuts !== bestCuts ? cuts : true;
      if (!nearer) continue;
      move = i; best = distance; bestT = t; bestEnd = end; bestPreferred = preferred; bestCuts = cuts;
    }
    return { move, t: bestT };
  }

  // The point of the picked move the place stands for: its end, or its
  // start, when the place is within `tolerance` of it (the nearer; the end
  // when both are as near within `tie`), or else the point of the move
  // nearest the place. With the block and the line of the move.
  function pointOfMove(p, picked, wu, wv, tolerance, tie) {
    const i = picked.move, block = p.pointBlock[i], line = p.lines[block];
    const here = Data.point(p, i);
    if (i === 0) return { point: here, block, line };
    const before = Data.point(p, i - 1);
    const toEnd = Math.hypot(p.u[i] - wu, p.v[i] - wv), toStart = Math.hypot(p.u[i - 1] - wu, p.v[i - 1] - wv);
    if (toEnd <= tolerance && toEnd <= toStart + tie) return { point: here, block, line };
    if (toStart <= tolerance) return { point: before, block, line };
    return { point: before.map((b, k) => b + picked.t * (here[k] - b)), block, line };
  }

  // The distance between two points and its parts along X, Y and Z.
  function distance(from, to) {
    const d = [to[0] - from[0], to[1] - from[1], to[2] - from[2]];
    return { length: Math.hypot(d[0], d[1], d[2]), dx: d[0], dy: d[1], dz: d[2] };
  }

  return { nearestMove, pointOfMove, distance };
})();
