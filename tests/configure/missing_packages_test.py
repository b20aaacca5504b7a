#!/usr/bin/env python3
"""Configures the project as on a system that lacks one Debian package or a few, and checks
that the configure names the package to install.

Usage: missing_packages_test.py SOURCE_DIR SCRATCH_DIR [CASE...]

A package is made missing by configuring against a copy of /usr without its files (dpkg -L),
which every find of the build is rooted in (CMAKE_FIND_ROOT_PATH, PKG_CONFIG_LIBDIR). The copy
is made of links, and of real folders only where a hidden file lies. Prints one line per case
that goes wrong and exits 1; exits 0 when every case gives what it should.
"""
import concurrent.futures
import os
import pathlib
import shutil
import subprocess
import sys

# Each case: a name, the packages whose files are hidden, extra configure options, whether the
# configure ends with an error, and the texts its output must hold.
NEW_SYSTEM_PACKAGES = ["libgl-dev", "libopengl-dev", "libglx-dev", "libglu1-mesa-dev",
                       "libglut-dev", "libx11-dev"]
CASES = [
    ("nothing_hidden", [], [], False, ["-- Wayland shell: built"]),
    ("gl", ["libgl-dev"], [], True, ["missing: OpenGL", "sudo apt install libgl-dev\n"]),
    ("opengl", ["libopengl-dev"], [], True, ["sudo apt install libopengl-dev\n"]),
    ("glx", ["libglx-dev"], [], True, ["sudo apt install libglx-dev\n"]),
    ("glu", ["libglu1-mesa-dev"], [], True, ["missing: GLU", "sudo apt install libglu1-mesa-dev\n"]),
    ("freeglut", ["libglut-dev"], [], True,
     ["Could NOT find GLUT", "missing: freeglut", "sudo apt install freeglut3-dev\n"]),
    ("xlib", ["libx11-dev"], [], True, ["missing: Xlib", "sudo apt install libx11-dev\n"]),
    # A system with none of them hears of all of them at once.
    ("new_system", NEW_SYSTEM_PACKAGES, [], True,
     ["sudo apt install libgl-dev libopengl-dev libglx-dev libglu1-mesa-dev freeglut3-dev "
      "libx11-dev\n"]),
    ("googletest", ["libgtest-dev"], [], True, ["missing: GoogleTest", "sudo apt install libgtest-dev\n"]),
    ("googletest_without_tests", ["libgtest-dev"], ["-DBUILD_TESTING=OFF"], False,
     ["-- Wayland shell: built"]),
    ("xtst", ["libxtst-dev"], [], True, ["missing: XTest", "sudo apt install libxtst-dev\n"]),
    ("xdamage", ["libxdamage-dev"], [], True, ["missing: XDamage", "sudo apt install libxdamage-dev\n"]),
    ("libpng", ["libpng-dev"], [], True, ["The golden-frame tests need libpng (Debian: libpng-dev)"]),
    ("libpng_without_tests", ["libpng-dev"], ["-DBUILD_TESTING=OFF"], False,
     ["libpng not found: the frame renderer is not built (install: sudo apt install libpng-dev)"]),
    ("freetype", ["libfreetype-dev"], [], True, ["libfreetype-dev"]),
    ("benchmark", ["libbenchmark-dev"], [], False, ["(install: sudo apt install libbenchmark-dev)"]),
    # The optional Wayland shell names what it lacks, and ON makes that an error.
    ("wayland_client", ["libwayland-dev"], [], False,
     ["-- Wayland shell: not built, missing: wayland-client, wayland-egl "
      "(install: sudo apt install libwayland-dev)"]),
    ("egl", ["libegl-dev"], [], False,
     ["-- Wayland shell: not built, missing: EGL (install: sudo apt install libegl-dev)"]),
    ("xkbcommon", ["libxkbcommon-dev"], [], False,
     ["-- Wayland shell: not built, missing: xkbcommon (install: sudo apt install libxkbcommon-dev)"]),
    ("wayland_protocols", ["wayland-protocols"], [], False,
     ["-- Wayland shell: not built, missing: wayland-protocols "
      "(install: sudo apt install wayland-protocols)"]),
    ("wayland_scanner", ["libwayland-bin"], [], False,
     ["-- Wayland shell: not built, missing: wayland-scanner "
      "(install: sudo apt install libwayland-bin)"]),
    ("pkg_config", ["pkgconf", "pkgconf-bin"], [], False,
     ["-- Wayland shell: not built, missing: pkg-config (install: sudo apt install pkg-config)"]),
    ("wayland_on", ["libegl-dev", "libxkbcommon-dev"], ["-DGRAVIMORPH_WAYLAND=ON"], True,
     ["GRAVIMORPH_WAYLAND is ON", "EGL, xkbcommon", "sudo apt install libegl-dev libxkbcommon-dev\n"]),
    ("wayland_off", [], ["-DGRAVIMORPH_WAYLAND=OFF"], False,
     ["-- Wayland shell: not built (GRAVIMORPH_WAYLAND is OFF)"]),
]

# Cases that also build the program and run it: the arguments, and the texts its standard
# error must hold. They take a build each, so they run only when named.
PROGRAM_CASES = [
    ("no_wayland_program", ["libwayland-dev"], [], False, ["-- Wayland shell: not built"],
     (["--wallpaper"],
      ["gravimorph: this build has no Wayland support for --wallpaper or --overlay; to have it, "
       "build Gravimorph again with wayland-client, wayland-egl installed "
       "(Debian, Ubuntu: sudo apt install libwayland-dev)\n"])),
    ("wayland_off_program", [], ["-DGRAVIMORPH_WAYLAND=OFF"], False, [],
     (["--overlay"],
      ["it was configured with GRAVIMORPH_WAYLAND=OFF: to have it, configure it with AUTO or ON "
       "and build it again (Debian, Ubuntu: sudo apt install libwayland-dev libwayland-bin "
       "libegl-dev libxkbcommon-dev wayland-protocols)\n"])),
]

PKG_CONFIG_DIRS = ["usr/lib/x86_64-linux-gnu/pkgconfig", "usr/lib/pkgconfig", "usr/share/pkgconfig"]


def package_files(package):
    """The files (not folders) a package installed, as paths under /usr."""
    listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=True)
    files = set()
    for line in listed.stdout.splitlines():
        path = pathlib.Path(line)
        if not line.startswith("/") or (path.is_dir() and not path.is_symlink()):
            continue
        # The folder through its real path (/lib is /usr/lib), the file itself as it is.
        files.add(str(pathlib.Path(os.path.realpath(path.parent)) / path.name))
    return files


def copy_of_usr_without(root, hidden):
    """Links root/usr to every entry of /usr except the hidden files."""
    folders = {str(parent) for path in hidden for parent in pathlib.Path(path).parents}

    def copy_folder(source, target):
        target.mkdir(parents=True)
        for entry in os.scandir(source):
            if entry.path in hidden:
                continue
            if entry.path in folders and entry.is_dir(follow_symlinks=False):
                copy_folder(entry.path, target / entry.name)
            else:
                os.symlink(entry.path, target / entry.name)

    copy_folder("/usr", root / "usr")


def run_program(build, arguments, texts):
    """Builds the program in `build` and runs it as in a Wayland session without a compositor;
    the faults found."""
    cores = max(1, min(4, os.cpu_count() or 1))
    built = subprocess.run(["cmake", "--build", str(build), "--target", "gravimorph", f"-j{cores}"],
                           capture_output=True, text=True)
    if built.returncode != 0:
        return ["the program did not build:\n" + built.stdout[-3000:] + built.stderr[-3000:]]
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    environment["WAYLAND_DISPLAY"] = "wayland-gravimorph-none"
    ran = subprocess.run([str(build / "gravimorph"), *arguments], capture_output=True, text=True,
                         env=environment, timeout=60)
    faults = [] if ran.returncode == 1 else [f"the program ended with {ran.returncode}, not 1"]
    faults += [f"the program's error lacks {text!r}: {ran.stderr!r}" for text in texts
               if text not in ran.stderr]
    return faults


def configure(source, scratch, case):
    name, packages, options, fails, texts = case[:5]
    case_dir = scratch / name
    shutil.rmtree(case_dir, ignore_errors=True)
    root = case_dir / "root"
    hidden = set()
    for package in packages:
        hidden |= package_files(package)
    copy_of_usr_without(root, hidden)
    modes = [f"-DCMAKE_FIND_ROOT_PATH_MODE_{kind}=ONLY"
             for kind in ("PROGRAM", "LIBRARY", "INCLUDE", "PACKAGE")]
    command = ["cmake", "-S", str(source), "-B", str(case_dir / "build"),
               "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=ON",
               "-DCMAKE_CXX_COMPILER=/usr/bin/c++", "-DCMAKE_C_COMPILER=/usr/bin/cc",
               f"-DCMAKE_FIND_ROOT_PATH={root}", *modes, *options]
    environment = dict(os.environ,
                       PKG_CONFIG_LIBDIR=":".join(str(root / d) for d in PKG_CONFIG_DIRS),
                       PKG_CONFIG_PATH="")
    result = subprocess.run(command, capture_output=True, text=True, env=environment)
    # CMake folds its error messages' lines and indents them; the texts are looked for
    # in the output with that undone.
    output = result.stdout + result.stderr
    unfolded = "\n".join(line.strip() for line in output.splitlines()) + "\n"
    faults = []
    if (result.returncode != 0) != fails:
        faults.append(f"the configure {'succeeded' if fails else 'failed'} (status {result.returncode})")
    for text in texts:
        if text not in unfolded and text not in output:
            faults.append(f"the output lacks {text!r}")
    if len(case) > 5 and result.returncode == 0:
        faults += run_program(case_dir / "build", *case[5])
    if not faults:
        shutil.rmtree(case_dir, ignore_errors=True)
        return []
    return [f"{name} (hidden: {' '.join(packages) or 'nothing'}): {fault}" for fault in faults] + \
        [f"  | {line}" for line in output.splitlines() if "Error" in line or "missing" in line
         or "Could NOT" in line or "Wayland shell" in line or line.startswith("  ")]


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    scratch = pathlib.Path(sys.argv[2]).resolve()
    only = sys.argv[3:]
    cases = [c for c in CASES + PROGRAM_CASES if c[0] in only] if only else CASES
    workers = max(1, min(4, (os.cpu_count() or 2) // 2))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        reports = list(pool.map(lambda case: configure(source, scratch, case), cases))
    faults = [line for report in reports for line in report]
    for line in faults:
        print(line)
    print(f"{len(cases)} cases, {sum(1 for r in reports if r)} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
