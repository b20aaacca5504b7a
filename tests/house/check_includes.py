#!/usr/bin/env python3
"""Checks that every include of the program points down the house (docs/hacking.md).

Usage: check_includes.py PROJECT_ROOT

Reads every #include of every .cpp and .h file in the six rooms and prints one line per
include that breaks the rule, as FILE:LINE: REASON, then exits 1; exits 0 when there is none.
"""
import pathlib
import re
import sys

# What each room may include besides its own folder.
ALLOWED = {
    "state": set(),
    "sim": {"state"},
    "resources": {"state"},
    "scene": {"resources", "sim", "state"},
    "overlay": {"sim", "state"},
    "app": {"state", "sim", "resources", "scene", "overlay"},
}
SOURCES = {".cpp", ".h", ".hpp", ".cc"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# A shell is a file of app/ named after the window system it owns: glut_shell.cpp, win32_shell.h.
# Its other files are named for that window system beside it (win32_window.cpp, win32_settings.cpp
# beside win32_shell.cpp; wayland_outputs.cpp beside wayland_shell.cpp), and talk to it too.
SHELL_FILE = re.compile(r"^app/([a-z0-9]+)_[a-z0-9_]+\.(cpp|h)$")
WINDOW_SYSTEM = re.compile(
    r"^(GL/(freeglut|glut|glx)|X11/|wayland-|EGL/|xkbcommon/|(windows|wingdi|winuser)\.h$)"
    r"|-client-protocol\.h$",
    re.IGNORECASE)


def resolve(root, source, target, quoted):
    """Names the file an include reaches, from the project root, as the compiler finds it:
    a quoted include looks beside the including file first."""
    if quoted:
        beside = (root / source).parent / target
        if target.startswith(".") or beside.is_file():
            try:
                return beside.resolve().relative_to(root.resolve()).as_posix()
            except ValueError:
                return target  # it leaves the project
    return target


def shell_of(root, path):
    """The window system whose shell the file belongs to ("win32"), or None."""
    named = SHELL_FILE.match(path)
    if not named:
        return None
    system = named.group(1)
    shell = root / "app" / f"{system}_shell"
    return system if shell.with_suffix(".cpp").is_file() or shell.with_suffix(".h").is_file() else None


def faults_of_include(root, source, room, target, reached):
    """The reason this one include breaks the rule, or None."""
    to_room = reached.split("/")[0]
    # The program's rooms, and the project's other folders (tests/, tools/), which none may include.
    in_project = to_room in ALLOWED or ("/" in reached and (root / to_room).is_dir())
    if in_project and to_room != room and to_room not in ALLOWED[room]:
        may = ", ".join(f"{r}/" for r in sorted(ALLOWED[room])) + " only"
        if not ALLOWED[room]:
            may = "nothing of the project"
        named = target if reached == target else f"{target} ({reached})"
        return f"{room}/ may include {may}, not {named}"

    shell = shell_of(root, source)
    other = shell_of(root, reached)
    if shell and other and shell != other:
        return f"a shell includes another shell, {reached} (what shells share goes in app/shell.h)"

    if WINDOW_SYSTEM.search(target):
        # The Windows clock and its kin read the system through windows.h, in files of their own.
        if target.lower() == "windows.h" and source.endswith("_windows.cpp"):
            return None
        if room != "app":
            return f"window-system header {target} below app/ (only the shells in app/ talk to it)"
        if not shell:
            return f"window-system header {target} outside a shell (only app/*_shell.* talk to it)"
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_includes.py PROJECT_ROOT")
    root = pathlib.Path(sys.argv[1])
    faults = []
    checked = 0
    for room in ALLOWED:
        if not (root / room).is_dir():
            sys.exit(f"{root / room}: no such folder; is {root} the project root?")
        for path in sorted((root / room).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            source = path.relative_to(root).as_posix()
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, start=1):
                found = INCLUDE.match(line)
                if not found:
                    continue
                checked += 1
                quote, target = found.groups()
                reached = resolve(root, source, target, quote == '"')
                reason = faults_of_include(root, source, room, target, reached)
                if reason:
                    faults.append(f"{source}:{number}: {reason}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} of {checked} includes break the rooms' rule (docs/hacking.md)",
              file=sys.stderr)
        return 1
    print(f"all {checked} includes point down the rooms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
