// The page's texts made of its numbers, in Russian.
const Format = (() => {
  // A length or coordinate to 0.001, without trailing zeros; a dash when there is none.
  function number(v) { return isFinite(v) ? Number(v.toFixed(3)).toString() : "\u2014"; }
  function xyz(point) { return "X " + number(point[0]) + " Y " + number(point[1]) + " Z " + number(point[2]); }
  // A point of the path with the line it belongs to.
  function linePoint(at) { return "строка " + at.line + ": " + xyz(at.point); }

  // Hours, minutes and seconds to a tenth: 0:01:23.4.
  function duration(seconds) {
    const tenths = Math.round(seconds * 10), hours = Math.floor(tenths / 36000);
    const minutes = Math.floor(tenths / 600) % 60, rest = (tenths % 600) / 10;
    return hours + ":" + String(minutes).padStart(2, "0") + ":" + rest.toFixed(1).padStart(4, "0");
  }

  // Under the pointer: the place it points at in a flat view, each value
  // named by its axis, then the point of the move it picks.
  function status(viewName, world, picked) {
    const names = Geometry.AXES_SHOWN[viewName];
    const place = names ? "указатель " + names.map((n) => n + " " + number(world["XYZ".indexOf(n)])).join(" ") : "";
    return [place, picked ? linePoint(picked) : ""].filter((text) => text !== "").join(" \u00b7 ");
  }

  // The measure's read-out for the points taken so far.
  function measure(points) {
    if (points.length === 0) return "Щёлкните первую точку пути";
    if (points.length === 1) return "Точка 1: " + linePoint(points[0]) + ". Щёлкните вторую точку";
    const d = Pick.distance(points[0].point, points[1].point);
    return "Расстояние " + number(d.length) + " мм; \u0394X " + number(d.dx) + "  \u0394Y " + number(d.dy) +
      "  \u0394Z " + number(d.dz) + "\n" + linePoint(points[0]) + " \u2192 " + linePoint(points[1]);
  }
  const NOTHING_TO_MEASURE = "Рядом нет пути: щёлкните перемещение или его точку";

  // Why moves passed have no time, with the value each needs that is not set.
  const UNTIMED_TEXTS = {
    positioning: "позиционирование G0/G90 (не задана скорость быстрых перемещений станка)",
    noFeed: "рабочие ходы до первой подачи (подача F не задана)",
    zeroFeed: "рабочие ходы с подачей 0",
    uncut: "дуги без точек (их длина на странице не известна)",
  };
  // The tool's read-out: the block, its line and the running time; with
  // `profile`, the time on the machine that file describes.
  function clock(at, blockCount, line, time, rapidRate, profile) {
    const counted = profile ? "на станке по " + profile + " (точный останов в конце кадра)"
      : rapidRate > 0 ? "рабочих ходов по подаче, G0/G90 по скорости быстрых перемещений" : "рабочих ходов по подаче";
    let text = "Кадр " + (at.block + 1) + " из " + blockCount + ", строка " + line + "; время " + counted + ": " +
      duration(time.seconds);
    const left = Object.keys(time.untimed).filter((reason) => time.untimed[reason] > 0);
    if (left.length > 0) {
      text += "\nБез времени: " + left.map((reason) => (UNTIMED_TEXTS[reason] || reason) + ", кадров: " + time.untimed[reason]).join("; ");
    }
    return text;
  }

  // What a block did, for the panel of the chosen blocks.
  function blockWhat(p, b) {
    let what = !Data.has(p, b, "moved") ? "без перемещения"
      : Data.has(p, b, "refused") ? "дуга отвергнута: конец совпадает с началом, записей нет"
      : Data.has(p, b, "uncut") ? "дуга не разбита на точки: ей нужно " + Math.round(p.uncut.get(b)) +
                                  " точек, больше миллиона; показана хордой"
      : Data.has(p, b, "arc") ? "дуга" : "линейное перемещение";
    if (Data.has(p, b, "positioning")) what += ", G0/G90";
    const [first, end] = Data.blockPoints(p, b);
    return what + "; подача " + number(p.feeds[b]) + "; Z " + number(p.endZ[b]) + "; точек: " + (end - first) +
      (Data.has(p, b, "thinned") ? " (часть точек дуги не показана)" : "");
  }
  function records(p, b) {
    const { text, left } = Data.recordsOf(p, b);
    return text + (left > 0 ? "\u2026 ещё записей: " + left + " (их текст в страницу большой программы не включён)\n" : "");
  }
  function finding(f) { return "\u25c0 " + f.text + " [" + f.code + "]"; }
  // A line the mended copy changed: where it went and why.
  function change([line, first, count, notes]) {
    return "Строка " + line + " \u2192 " + (count === 0 ? "убрана" : count === 1 ? "строка " + first
      : "строки " + first + "\u2013" + (first + count - 1)) + (notes.length ? ": " + notes.join("; ") : "");
  }
  function zBandRange(range, band, bands) {
    const from = range.min + (range.max - range.min) * band / bands, to = range.min + (range.max - range.min) * (band + 1) / bands;
    return "Z " + number(from) + " \u2026 " + number(to);
  }

  // The stock's line: the tool, the grid's step and the volume taken off.
  function stock(s) {
    const t = s.tool, shape = { flat: "плоская", ball: "сферическая", corner: "с радиусом на углу " + number(t.cornerRadius) + " мм" }[t.shape];
    return "Заготовка X " + number(s.min[0]) + "\u2026" + number(s.max[0]) + " Y " + number(s.min[1]) + "\u2026" + number(s.max[1]) +
      " Z " + number(s.min[2]) + "\u2026" + number(s.max[2]) + "; инструмент " + (t.name ? t.name + ", " : "") + "\u2300" +
      number(t.diameter) + " мм, " + shape + "; шаг сетки " + number(s.step) + " мм; снято " + number(s.removed / 1000) + " см\u00b3";
  }

  function title(data, original, mended) {
    return data.name + " \u2014 станок " + data.machine + ", " + (data.legacy ? "ранняя редакция" : "текущая редакция") +
      " \u2014 кадров: " + original.blockCount + ", записей FROM/ и GOTO/: " + original.pointRecords +
      (mended ? " \u2014 рядом исправленная копия " + data.mendedName + ", изменено строк: " + data.changes.length : "");
  }
  // What the page left out of a big program, or else how to work it.
  function note(data, original, mended) {
    const notes = [];
    for (const p of mended ? [original, mended] : [original]) if (p.step > 0) {
      notes.push((p === mended ? "Исправленная копия: " : "Большая программа: ") + "показано точек " + p.pointCount + " из " +
                 p.pointRecords + "; точки дуг ближе " + number(p.step) + " мм к предыдущей не показаны.");
    }
    if (data.thinnedToFit) notes.push("Данные страницы ограничены " + Math.round(data.dataLimit / 1048576) +
                                      " МиБ: текст записей не включён, точки дуг прорежены.");
    if (original.uncut.size > 0) notes.push("Дуг без точек (им нужно больше миллиона точек): " + original.uncut.size + ", показаны хордой пунктиром.");
    return notes.length > 0 ? notes.join(" ")
      : "Перетаскивайте путь мышью (в 3D — вращение, с Shift — сдвиг), колесо и клавиши + и \u2212 меняют масштаб, " +
        "0 \u2014 вписать, 1\u20134 \u2014 виды, M \u2014 измерить, / \u2014 поиск.";
  }

  return { number, xyz, duration, status, measure, NOTHING_TO_MEASURE, clock, blockWhat, records, finding, change,
           zBandRange, stock, title, note };
})();
