#!/usr/bin/python3
"""What the veldrix window costs while it waits for the user.

Opens the program's window on a data file, lets it settle, and reads from
/proc the threads it runs, its resident memory and the processor time it
takes while idle, for each way of drawing:

  chosen        the renderer the program chooses (SDL's software renderer
                where OpenGL runs on the processor, as on a virtual display)
  opengl        SDL_RENDER_DRIVER=opengl: OpenGL whatever it runs on

Run it on a display, a virtual one will do:

    xvfb-run -a -s "-screen 0 1600x1200x24" bench/window.py BUILD_DIR [--seconds N]

With --baseline OTHER_BUILD the other build's program is measured too, with
the renderer it chooses.  Figures of one run are in bench/window.md.
"""
import argparse
import os
import signal
import subprocess
import sys
import time


def status(pid):
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        parts = f.read().rsplit(")", 1)[1].split()
    return int(parts[11]) + int(parts[12])  # utime, stime


def measure(binary, env, data, settle, seconds):
    program = subprocess.Popen([binary, data], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        if program.poll() is not None:
            raise RuntimeError("%s ended with %d" % (binary, program.returncode))
        before = cpu_ticks(program.pid)
        time.sleep(seconds)
        after = cpu_ticks(program.pid)
        fields = status(program.pid)
        maps = open("/proc/%d/maps" % program.pid).read()
    finally:
        program.send_signal(signal.SIGTERM)
        ended = program.wait(timeout=30)
    ticks = os.sysconf("SC_CLK_TCK")
    return {
        "threads": int(fields["Threads"]),
        "rss_mb": int(fields["VmRSS"].split()[0]) / 1024.0,
        "cpu_percent": 100.0 * (after - before) / ticks / seconds,
        "opengl": "libLLVM" in maps or "_dri.so" in maps,
        "status": ended,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--baseline")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--settle", type=float, default=3.0)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        sys.exit("window.py: no display (run it under xvfb-run)")
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = os.path.join(source, "samples", "measurements.txt")
    base_env = {k: v for k, v in os.environ.items() if k != "SDL_RENDER_DRIVER"}
    base_env["SDL_AUDIODRIVER"] = "dummy"
    runs = [("chosen", os.path.join(args.build, "veldrix"), base_env),
            ("opengl", os.path.join(args.build, "veldrix"),
             dict(base_env, SDL_RENDER_DRIVER="opengl"))]
    if args.baseline:
        runs.append(("baseline", os.path.join(args.baseline, "veldrix"), base_env))
    print("%-10s %8s %9s %12s %7s %7s" % ("drawing", "threads", "RSS (MB)", "idle CPU (%)",
                                         "OpenGL", "status"))
    for name, binary, env in runs:
        m = measure(binary, env, data, args.settle, args.seconds)
        print("%-10s %8d %9.1f %12.2f %7s %7d" % (name, m["threads"], m["rss_mb"],
                                                  m["cpu_percent"],
                                                  "loaded" if m["opengl"] else "none",
                                                  m["status"]))


if __name__ == "__main__":
    main()
