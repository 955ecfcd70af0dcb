// The cncjs toolpath generator on a part program, with every arc cut into
// points whose chords stray at most 0.02 from it, the points written as
// "x,y,z" lines. Usage: node toolpath.js PROGRAM OUTPUT (NODE_PATH: where
// gcode-toolpath is installed).
'use strict';
const fs = require('fs');
const Toolpath = require('gcode-toolpath');

const [input, outputPath] = process.argv.slice(2);
const out = fs.openSync(outputPath, 'w');
let pending = [];
let pendingLength = 0;
function point(x, y, z) {
    const line = x.toFixed(3) + ',' + y.toFixed(3) + ',' + z.toFixed(3) + '\n';
    pending.push(line);
    pendingLength += line.length;
    if (pendingLength >= 1 << 18) flush();
}
function flush() {
    fs.writeSync(out, pending.join(''));
    pending = [];
    pendingLength = 0;
}

const tolerance = 0.02;
const toolpath = new Toolpath({
    addLine: (modal, v1, v2) => point(v2.x, v2.y, v2.z),
    addArcCurve: (modal, v1, v2, v0) => {
        const radius = Math.hypot(v1.x - v0.x, v1.y - v0.y);
        const clockwise = modal.motion === 'G2';
        let start = Math.atan2(v1.y - v0.y, v1.x - v0.x);
        let end = Math.atan2(v2.y - v0.y, v2.x - v0.x);
        if (clockwise && end >= start) end -= 2 * Math.PI;
        if (!clockwise && end <= start) end += 2 * Math.PI;
        const step = radius > tolerance ? 2 * Math.acos((radius - tolerance) / radius) : Math.PI / 2;
        const count = Math.ceil(Math.abs(end - start) / step);
        for (let i = 1; i < count; ++i) {
            const angle = start + (end - start) * i / count;
            point(v0.x + radius * Math.cos(angle), v0.y + radius * Math.sin(angle), v2.z);
        }
        point(v2.x, v2.y, v2.z);
    },
});
toolpath.loadFromFile(input, (error) => {
    if (error) {
        console.error(error);
        process.exit(1);
    }
    flush();
    fs.closeSync(out);
});
