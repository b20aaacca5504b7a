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
# beside win32_shell.cpp; wayland_connection.cpp beside wayland_shell.cpp), and talk to it too.
SHELL_FILE = re.compile(r"^app/([a-z0-9]+)_[a-z0-9_]+\.(cpp|h)$")
# The Wayland shell's files, in layers: each may include only files of a lower layer (and its own
# header), so that every dependency among them points one way, from the runs down to the connection.
WAYLAND_LAYERS = {
    "connection": 0, "supervisor_link": 0, "egl": 0,
    "surfaces": 1, "supervisor": 1,
    "input": 2,
    "shell": 3,
}
WAYLAND_FILE = re.compile(r"^app/wayland_([a-z_]+)\.(cpp|h)$")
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


def wayland_fault(source, reached):
    """Why an include between two of the Wayland shell's files points the wrong way, or None."""
    source_file = WAYLAND_FILE.match(source)
    reached_file = WAYLAND_FILE.match(reached)
    if not source_file or not reached_file:
        return None
    source_part, reached_part = source_file.group(1), reached_file.group(1)
    if source_part == reached_part:
        return None
    if source_part not in WAYLAND_LAYERS or reached_part not in WAYLAND_LAYERS:
        unknown = source if source_part not in WAYLAND_LAYERS else reached
        return f"{unknown} has no layer among the Wayland files (WAYLAND_LAYERS in check_includes.py)"
    if WAYLAND_LAYERS[reached_part] >= WAYLAND_LAYERS[source_part]:
        return (f"the Wayland files point one way, down: wayland_{source_part} (layer "
                f"{WAYLAND_LAYERS[source_part]}) may not include {reached} (layer {WAYLAND_LAYERS[reached_part]})")
    return None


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
    layered = wayland_fault(source, reached)
    if layered:
        return layered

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
