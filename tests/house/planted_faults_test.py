#!/usr/bin/env python3
"""Proves that check_includes.py catches what it is for.

Usage: planted_faults_test.py PROJECT_ROOT

Copies the six rooms to a temporary folder, plants faults of each kind there (and a few
includes the rule allows, which must stay quiet), runs the checker on the copy and expects it
to fail naming every planted fault's file and line, and nothing it allows.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOMS = ["state", "sim", "resources", "scene", "overlay", "app"]
CHECKER = pathlib.Path(__file__).with_name("check_includes.py")

# Each fault goes on a line of its own at the top of an existing file, so its line is 1.
FAULTS = {
    "overlay/help.cpp": '#include "scene/view.h"',          # sideways: overlay/ beside scene/
    "sim/random.cpp": '#include "../app/lifecycle.h"',      # up, through a relative path
    "app/host_shell.cpp": '#include "app/glut_shell.h"',    # a shell reaching another shell
    "app/win32_window.cpp": '#include "app/wayland_connection.h"',  # a shell's file, another's file
    "app/wayland_connection.cpp": '#include "app/wayland_input.h"',  # the Wayland files' layers, upward
    "app/wayland_surfaces.h": '#include "app/wayland_supervisor.h"',  # ... and sideways, in one layer
    "scene/stars.cpp": "#include <GL/freeglut.h>",          # a window system below app/
    "app/lifecycle.cpp": "#include <X11/Xlib.h>",           # a window system outside a shell
    "app/frame_loop.cpp": "#include <windows.h>",            # named for no shell's window system
}

# New files the rule allows: a platform file reading windows.h, and a future shell with its own
# header, the shared pieces and its window system.
ALLOWED_FILES = {
    "state/clock_windows.cpp": '#include "state/clock.h"\n#include <windows.h>\n',
    "app/win32_shell.cpp": '#include "app/win32_shell.h"\n#include "app/shell.h"\n'
                           '#include "app/frame_loop.h"\n#include <windows.h>\n'
                           '#include <GL/gl.h>\n#include <GL/glu.h>\n',
    "app/win32_shell.h": "#pragma once\n",
    "app/win32_dialog.cpp": '#include "app/command_line.h"\n#include <windows.h>\n',
}


def main():
    root = pathlib.Path(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="house-") as scratch:
        copy = pathlib.Path(scratch)
        for room in ROOMS:
            shutil.copytree(root / room, copy / room)
        for name, include in FAULTS.items():
            path = copy / name
            path.write_text(include + "\n" + path.read_text(encoding="utf-8"), encoding="utf-8")
        for name, text in ALLOWED_FILES.items():
            (copy / name).write_text(text, encoding="utf-8")

        run = subprocess.run([sys.executable, str(CHECKER), str(copy)],
                             capture_output=True, text=True, timeout=120)
    print(run.stdout + run.stderr, end="")

    problems = []
    if run.returncode != 1:
        problems.append(f"the checker exited {run.returncode}, not 1")
    lines = run.stdout.splitlines()
    for name in FAULTS:
        if not any(line.startswith(f"{name}:1: ") for line in lines):
            problems.append(f"the checker did not name {name}:1")
    for name in ALLOWED_FILES:
        problems += [f"the checker flagged an allowed include: {line}"
                     for line in lines if line.startswith(f"{name}:")]
    for problem in problems:
        print("FAIL:", problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
