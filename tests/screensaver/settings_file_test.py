#!/usr/bin/env python3
"""The xscreensaver settings file: well-formed, and every command line its
dialog can produce is one the program accepts.

usage: settings_file_test.py SETTINGS_XML PROGRAM

The arguments are generated from the file itself: the command's own, each
choice's and each check box's, and every slider at its low end, its high end
and its default. The program parses a whole command line before it acts on
--version, so a line it accepts exits 0 and one it rejects exits 2.
"""
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def slider_arguments(number):
    template = number.get("arg")
    for key in ("low", "high", "default"):
        value = number.get(key)
        if value is None:
            yield f"<number id={number.get('id')}> has no {key}", None
        else:
            yield template.replace("%", value).split(), key


def generated_lines(root):
    command = root.find("command").get("arg", "").split()
    yield "the command alone", command
    for option in root.iter("option"):
        if option.get("arg-set"):
            yield f"choice {option.get('id')}", command + option.get("arg-set").split()
    for boolean in root.iter("boolean"):
        for key in ("arg-set", "arg-unset"):
            if boolean.get(key):
                yield f"check box {boolean.get('id')}", command + boolean.get(key).split()
    for number in root.iter("number"):
        for arguments, key in slider_arguments(number):
            if key is None:
                yield arguments, None
            else:
                yield f"slider {number.get('id')} at its {key}", command + arguments


def main():
    settings, program = sys.argv[1], sys.argv[2]
    try:
        root = ElementTree.parse(settings).getroot()
    except ElementTree.ParseError as error:
        print(f"FAIL: {settings} is not well-formed XML: {error}")
        return 1
    failures = 0
    checked = 0
    if root.tag != "screensaver" or root.get("name") != "gravimorph":
        print("FAIL: the root element must be <screensaver name=\"gravimorph\">")
        failures += 1
    for what, arguments in generated_lines(root):
        if arguments is None:
            print(f"FAIL: {what}")
            failures += 1
            continue
        result = subprocess.run([program, *arguments, "--version"], capture_output=True,
                                text=True, timeout=60)
        checked += 1
        if result.returncode != 0:
            print(f"FAIL: {what}: {' '.join(arguments)} -> exit {result.returncode}: "
                  f"{result.stderr.strip()}")
            failures += 1
    print(f"{checked} command lines from the settings file tried, {failures} failed")
    return 1 if failures or checked < 10 else 0


if __name__ == "__main__":
    sys.exit(main())
