#!/usr/bin/env python3
"""Installs a build into a fresh prefix and checks what a desktop finds there.

    check_install.py --build BUILD_DIR --source SOURCE_DIR --work DIR [--plain]

The programs, the manual pages (compressed as Debian has them, with no
name or time in the gzip header, and formatted without a warning), the desktop
entry (valid, opening files with %f; its command reads the CSV and TSV files it
claims and a plain data file whole), the icon at every size of the hicolor
theme, the samples, the demo script, the README, the licence, the Debian
copyright and changelog, and the lintian overrides.  Then the
installed programs run from a folder outside both trees: --version, and the
installed demo script on an installed sample with its screenshots in a
folder of its own, whose printed page the installed viewer turns into a
picture.  With --plain (an optimised build without sanitizers) the installed
programs must not even name the source or the build tree.
"""
import argparse
import gzip
import os
import shutil
import struct
import subprocess
import sys

EXPECTED = [
    "bin/veldrix",
    "bin/veldrix-print2png",
    "bin/veldrix-fit",
    "share/man/man1/veldrix.1.gz",
    "share/man/man1/veldrix-print2png.1.gz",
    "share/man/man1/veldrix-fit.1.gz",
    "share/applications/veldrix.desktop",
    "share/veldrix/demo.vds",
    "share/veldrix/samples/measurements.txt",
    "share/veldrix/samples/lifetimes.txt",
    "share/veldrix/samples/counts.txt",
    "share/doc/veldrix/README.md",
    "share/doc/veldrix/LICENSE",
    "share/doc/veldrix/copyright",
    "share/doc/veldrix/changelog.Debian.gz",
    "share/lintian/overrides/veldrix",
]
# What gzip -9n writes: the magic, deflate, no flags (so no file name), a
# time of 0 and the extra flag of the best compression.
GZIP_9N_HEAD = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
DEMO_SHOTS = ["01-start.png", "02-histogram.png", "03-normal.png", "04-compare.png",
              "05-titles-dialog.png", "06-titled.png", "07-printed.png"]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--plain", action="store_true")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    prefix = os.path.join(work, "prefix")
    problems = []

    subprocess.run(["cmake", "--install", args.build, "--prefix", prefix, "--strip"],
                   check=True, stdout=subprocess.DEVNULL)

    for name in EXPECTED:
        if not os.path.isfile(os.path.join(prefix, name)):
            problems.append("not installed: " + name)
    for size in ICON_SIZES:
        icon = os.path.join(prefix, "share/icons/hicolor/%dx%d/apps/veldrix.png" % (size, size))
        if not os.path.isfile(icon):
            problems.append("no icon of %d pixels" % size)
        elif png_size(icon) != (size, size):
            problems.append("the %d-pixel icon is %s" % (size, png_size(icon)))

    desktop = os.path.join(prefix, "share/applications/veldrix.desktop")
    exec_line = []
    if os.path.isfile(desktop):
        with open(desktop) as f:
            entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
        exec_line = entry.get("Exec", "").split()
        if exec_line[:1] != ["veldrix"] or exec_line.count("%f") != 1:
            problems.append("the desktop entry runs %r" % entry.get("Exec"))
            exec_line = []
        if entry.get("Icon") != "veldrix":
            problems.append("the desktop entry's icon is %r" % entry.get("Icon"))
        if shutil.which("desktop-file-validate"):
            check = subprocess.run(["desktop-file-validate", desktop], capture_output=True,
                                   text=True)
            if check.returncode != 0 or check.stdout.strip():
                problems.append("desktop-file-validate: " + check.stdout + check.stderr)

    data_dir = os.path.join(prefix, "share/veldrix")
    for name in ("share/man/man1/veldrix.1.gz", "share/man/man1/veldrix-print2png.1.gz",
                 "share/man/man1/veldrix-fit.1.gz", "share/doc/veldrix/changelog.Debian.gz"):
        path = os.path.join(prefix, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                if f.read(len(GZIP_9N_HEAD)) != GZIP_9N_HEAD:
                    problems.append("%s is not compressed by gzip -9n" % name)
    for page in ("veldrix", "veldrix-print2png"):
        path = os.path.join(prefix, "share/man/man1/%s.1.gz" % page)
        if not os.path.isfile(path):
            continue
        with gzip.open(path, "rt") as f:
            text = f.read()
        for section in ("NAME", "SYNOPSIS", "OPTIONS", "KEYS", "FILES", "EXIT STATUS",
                        "EXAMPLES"):
            if "\n.SH " + section + "\n" not in text:
                problems.append("%s.1 has no %s section" % (page, section))
        if "@" in text:
            problems.append("%s.1 holds an unfilled @NAME@" % page)
        if page == "veldrix" and data_dir + "/samples/" not in text:
            problems.append("veldrix.1 does not name the installed samples")
        if shutil.which("groff"):
            check = subprocess.run(["groff", "-man", "-ww", "-z"], input=text,
                                   capture_output=True, text=True)
            if check.returncode != 0 or check.stderr.strip():
                problems.append("groff on %s.1: %s" % (page, check.stderr))

    # The installed programs, run from a folder of their own with nothing
    # of either tree around them.
    run_dir = os.path.join(work, "run")
    os.makedirs(run_dir)
    env = {k: v for k, v in os.environ.items() if not k.startswith("VELDRIX")}
    bin_dir = os.path.join(prefix, "bin")
    version = subprocess.run([os.path.join(bin_dir, "veldrix"), "--version"], cwd=run_dir,
                             capture_output=True, text=True, env=env)
    if version.returncode != 0 or not version.stdout.startswith("veldrix "):
        problems.append("veldrix --version: %d %r" % (version.returncode, version.stdout))
    demo = subprocess.run([os.path.join(bin_dir, "veldrix"), "--headless", "--script",
                           os.path.join(data_dir, "demo.vds"), "--shots", "my demo",
                           "--printer", "my demo/demo.prn",
                           os.path.join(data_dir, "samples/measurements.txt")],
                          cwd=run_dir, capture_output=True, text=True, env=env, timeout=300)
    if demo.returncode != 255:
        problems.append("the installed demo ended with %d: %s" % (demo.returncode, demo.stderr))
    for shot in DEMO_SHOTS:
        path = os.path.join(run_dir, "my demo", shot)
        if not os.path.isfile(path) or png_size(path) != (640, 350):
            problems.append("the demo's %s is not in the folder named" % shot)
    page = subprocess.run([os.path.join(bin_dir, "veldrix-print2png"), "my demo/demo.prn",
                           "my demo/page.png"], cwd=run_dir, capture_output=True, text=True,
                          env=env)
    if page.returncode != 0 or not os.path.isfile(os.path.join(run_dir, "my demo/page.png")):
        problems.append("veldrix-print2png on the demo's page: %s" % page.stderr)

    # What a file manager hands the desktop entry's command: the data files
    # it claims, and a plain one chosen with Open With, are read whole.
    opened = {
        "claimed.csv": ("id,width\n1,2.5\n2,2.75\n3,3.0\n", 3),
        "claimed.tsv": ("x\tn\n0.5\t1\n1.5\t2\n", 2),
        "plain.txt": ("4.5\n5.25\n6\n7\n", 4),
    }
    # A table asks for its column; Enter takes the first one that holds
    # numbers, and on a plain file it is a key the main loop passes over.
    with open(os.path.join(run_dir, "idle.vds"), "w") as f:
        f.write("idle\nkey Enter\nidle\n")
    for name, (content, values) in opened.items() if exec_line else []:
        with open(os.path.join(run_dir, name), "w") as f:
            f.write(content)
        command = [os.path.join(bin_dir, "veldrix")] + [
            os.path.join(run_dir, name) if word == "%f" else word for word in exec_line[1:]]
        report = os.path.join(run_dir, name + ".state")
        run = subprocess.run(command[:1] + ["--headless", "--script", "idle.vds",
                                            "--state-report", report] + command[1:],
                             cwd=run_dir, capture_output=True, text=True, env=env, timeout=60)
        state = open(report).read() if os.path.isfile(report) else ""
        if run.returncode != 255 or "raw_values %d\n" % values not in state or run.stderr:
            problems.append("the desktop entry's command on %s: %d %r %r"
                            % (name, run.returncode, state, run.stderr))

    if args.plain:
        trees = {os.path.abspath(args.source), os.path.abspath(args.build)}
        for program in ("veldrix", "veldrix-print2png", "veldrix-fit"):
            with open(os.path.join(bin_dir, program), "rb") as f:
                content = f.read()
            for tree in trees:
                if tree.encode() in content:
                    problems.append("the installed %s names %s" % (program, tree))

    if problems:
        for line in problems:
            print("install check: " + line, file=sys.stderr)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("install check: %d files, %d icons, the manual pages and the demo are in place"
          % (len(EXPECTED), len(ICON_SIZES)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
