# bCNC's path code on a part program: each block through CNC.parseLine,
# motionStart, motionPath (arcs cut with an accuracy of 0.02) and motionEnd,
# the points written as "x,y,z" lines. Usage: python3 bcnc.py PROGRAM OUTPUT
import contextlib
import io
import sys

sys.path[0:0] = ["/usr/share/bcnc/bCNC", "/usr/share/bcnc/bCNC/lib"]
with contextlib.redirect_stdout(io.StringIO()):  # bCNC greets its configuration on import
    from CNC import CNC


def main(program, output):
    CNC.accuracy = 0.02
    cnc = CNC()
    with open(program) as lines, open(output, "w", buffering=1 << 18) as out:
        for line in lines:
            commands = CNC.parseLine(line)
            if commands is None:
                continue
            cnc.motionStart(commands)
            path = cnc.motionPath()
            cnc.motionEnd()
            for x, y, z in path[1:]:
                out.write("%.3f,%.3f,%.3f\n" % (x, y, z))


main(sys.argv[1], sys.argv[2])
