#!/usr/bin/python3
"""Monkey sessions: random but valid scripts run through the real binary.

Each session is a script of random keys, text, pointer moves, clicks and
waits, with a mouse or without one (--no-mouse), on a sample file.  It ends
with a few keys and clicks that leave most modal states, then a screenshot.
A session passes when the program ended by itself within the watchdog's
time with status 255, printed no sanitizer report, and, when it was back in
its main loop at the end, has only the graph window on its save-under chain
and a screen outside the graph that still shows the menu bar, the panel
labels and the graph frame as they were at start-up.

    monkey.py --binary BUILD/veldrix --sample samples/counts.txt
              [--sessions 200] [--events 5000] [--seed 1] [--jobs 8]
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngread  # noqa: E402

KEYS = (["Enter"] * 6 + ["Esc"] * 6 + ["Up", "Down", "Left", "Right"] * 3 + ["Home"] * 3 +
        ["Backspace", "Del", "Tab", "Space", "End", "PgUp", "PgDn", "Ins", "F1", "F10",
         "Alt+M", "Alt+X", "Ctrl+C", "H", "P", "K", "M", "G"] +
        list("0123456789.-eE") + list("abcxyz"))
TEXT = "0123456789.-+eE abcxyz,"
# Menu titles (x ranges) on the title row, and the item rows below them.
TITLES = [(4, 44, 4), (52, 116, 6), (124, 156, 18), (164, 212, 1), (220, 284, 1), (292, 372, 2)]
SAMPLES = ["measurements.txt", "lifetimes.txt", "counts.txt"]


QUIT_ITEM = (4, 45, 116, 54)  # File > Quit: a session that chose it would end early


def random_point(rng):
    while True:
        x, y = _random_point(rng)
        x1, y1, x2, y2 = QUIT_ITEM
        if not (x1 <= x <= x2 and y1 <= y <= y2):
            return x, y


def _random_point(rng):
    r = rng.random()
    if r < 0.35:  # a menu title
        x1, x2, _ = rng.choice(TITLES)
        return rng.randint(x1, x2), rng.randint(9, 17)
    if r < 0.75:  # a menu item
        x1, _, n = rng.choice(TITLES)
        return rng.randint(x1, x1 + 150), 18 + 9 * rng.randrange(n) + rng.randint(1, 8)
    if r < 0.9:  # the middle of the screen, where boxes and dialogs stand
        return rng.randint(100, 520), rng.randint(90, 230)
    return rng.randint(0, 639), rng.randint(0, 349)


CLEAR = "key " + " ".join(["Del"] * 22)


def macro(rng, mouse):
    """A few events that make the program do real work: plot, fit, compare,
    choose a printer, print, or build a sample from valid estimates."""
    kind = rng.choice(["plot", "plot", "fit", "fit", "fit", "compare", "printer", "print",
                       "estimate", "bins"])
    if mouse:
        menu = lambda x, y: ["move %d 13" % x, "move %d %d" % (x, y), "click %d %d" % (x, y)]
        if kind == "plot":
            return menu(80, rng.choice([22, 31]))
        if kind == "fit":
            return menu(140, 22 + 9 * rng.randrange(18))
        if kind == "compare":
            return menu(80, 40) + ["wait 50", "click 300 150"]
        if kind == "printer":
            return menu(320, 22) + ["wait 50", CLEAR, "type " + rng.choice(["hplasjet", "epson"]),
                                    "key Esc"]
        if kind == "print":
            return menu(20, 40) + ["wait %d" % rng.choice([10, 100, 2000])]
        if kind == "bins":
            return menu(80, 58) + ["wait 50", "key Down Down Down Down", CLEAR,
                                   "type %d" % rng.randint(1, 40), "key Esc", "wait 50",
                                   "click 300 120"] + menu(80, 49)
        return (menu(180, 22) + ["wait 50"] + estimates(rng, "key Down"))
    keys = lambda *k: ["key Home " + " ".join(k)]
    if kind == "plot":
        return keys("Right Down", *(["Down"] if rng.random() < 0.5 else []), "Enter")
    if kind == "fit":
        return keys("Right Right", *(["Down"] * (1 + rng.randrange(18))), "Enter")
    if kind == "compare":
        return keys("Right Down Down Down Enter") + ["wait 50", "key Enter"]
    if kind == "printer":
        return keys("Right Right Right Right Right Down Enter") + [
            "wait 50", CLEAR, "type " + rng.choice(["hplasjet", "epson"]), "key Esc"]
    if kind == "print":
        return keys("Down Down Down Enter") + ["wait %d" % rng.choice([10, 100, 2000])]
    if kind == "bins":
        return keys("Right Down Down Down Down Down Enter") + [
            "wait 50", "key Down Down Down Down", CLEAR, "type %d" % rng.randint(1, 40),
            "key Esc", "wait 50", "key Enter"]
    return keys("Right Right Right Down Enter") + ["wait 50"] + estimates(rng, "key Down")


def estimates(rng, next_field):
    """Valid answers to the three dialogs of Build > Estimate...."""
    lo = rng.randint(-50, 50)
    step = rng.randint(1, 20)
    pts = [lo + k * step for k in range(5)]
    return [CLEAR, "type %d" % pts[0], next_field, CLEAR, "type %d" % pts[4], "key Esc",
            "wait 50", CLEAR, "type %d" % pts[2], "key Esc", "wait 50",
            CLEAR, "type %d" % pts[1], next_field, CLEAR, "type %d" % pts[3], "key Esc",
            "wait 50"]


def generate(rng, events, mouse):
    lines = []
    for _ in range(events):
        if rng.random() < 0.08:
            lines += macro(rng, mouse)
            continue
        r = rng.random()
        if r < 0.30:
            keys = [rng.choice(KEYS) for _ in range(rng.randint(1, 3))]
            if not mouse:
                # Without a mouse Enter chooses the item the keys moved to;
                # stepping right first keeps most sessions off File > Quit.
                keys = [k for key in keys for k in (["Right", key] if key == "Enter" and
                                                    rng.random() < 0.8 else [key])]
            lines.append("key " + " ".join(keys))
        elif r < 0.38:
            lines.append("type " + "".join(rng.choice(TEXT) for _ in range(rng.randint(1, 8))))
        elif r < 0.65 and mouse:
            lines.append("move %d %d" % random_point(rng))
        elif r < 0.85 and mouse:
            lines.append("click %d %d" % random_point(rng))
        elif r < 0.87 and mouse:
            lines.append(rng.choice(["press", "release"]))
        elif r < 0.92:
            lines.append("wait %d" % rng.randint(0, 300))
        else:
            lines.append("key " + rng.choice(["Esc", "Home", "Down", "Right", "Right Enter"]))
    # Leave dialogs, boxes and reports, then wait for the main loop.  An
    # Estimate... in progress asks again until its answers are valid.
    ack = ["release", "click 300 120", "wait 50"] if mouse else ["key Enter", "wait 50"]
    for _ in range(3):
        lines += ["key Esc", "wait 50"] + ack
    lines += estimates(rng, "key Down") + ack + ["key Esc", "wait 50"] + ack
    lines += ["release", "idle", "shot final.png"] if mouse else ["idle", "shot final.png"]
    return "\n".join(lines) + "\n"


def region(rows, x1, y1, x2, y2):
    return [row[x1:x2 + 1] for row in rows[y1:y2 + 1]]


def consistent(final, start):
    """The screen outside the graph shows what it showed at start-up."""
    problems = []
    if region(final, 0, 0, 639, 17) != region(start, 0, 0, 639, 17):
        problems.append("menu bar differs")
    for name, box in (("Current File:", (4, 31, 107, 38)), ("Current Fit:", (4, 47, 99, 54)),
                      ("PARAMETERS:", (4, 79, 91, 86))):
        if region(final, *box) != region(start, *box):
            problems.append("label %s differs" % name)
    for x, y in ((282, 48), (639, 48), (282, 325), (639, 325), (460, 48), (282, 200)):
        if final[y][x] != 4:
            problems.append("graph frame at (%d, %d) is colour %d" % (x, y, final[y][x]))
    return problems


def start_screen(binary, sample, mouse, work):
    with open(os.path.join(work, "start.vds"), "w") as f:
        f.write("idle\nshot start.png\n")
    args = [binary, "--headless", "--script", "start.vds", "--printer", "p.prn"]
    subprocess.run(args + ([] if mouse else ["--no-mouse"]) + [sample], cwd=work,
                   capture_output=True, timeout=120)
    return pngread.read_indices(os.path.join(work, "start.png"))[2]


def run_session(binary, samples_dir, index, seed, events, timeout, keep):
    rng = random.Random(seed * 100003 + index)
    mouse = index % 2 == 0
    sample = os.path.abspath(os.path.join(samples_dir, SAMPLES[index % len(SAMPLES)]))
    work = tempfile.mkdtemp(prefix="veldrix-monkey-")
    script = generate(rng, events, mouse)
    with open(os.path.join(work, "s.vds"), "w") as f:
        f.write(script)
    args = [binary, "--headless", "--script", "s.vds", "--printer", "p.prn",
            "--state-report", "state.txt"] + ([] if mouse else ["--no-mouse"]) + [sample]
    result = {"index": index, "mouse": mouse, "problems": [], "main_loop": False}
    try:
        proc = subprocess.run(args, cwd=work, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        result["problems"].append("did not end within %d s (watchdog)" % timeout)
        result["work"] = work
        return result
    err = proc.stderr.decode("latin-1")
    if proc.returncode != 255:
        result["problems"].append("exit status %d" % proc.returncode)
    for marker in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"):
        if marker in err:
            result["problems"].append("sanitizer: " + marker)
    state = {}
    try:
        with open(os.path.join(work, "state.txt")) as f:
            state = dict(line.split() for line in f if line.strip())
    except OSError:
        result["problems"].append("no state report")
    if state.get("main_loop") == "1":
        result["main_loop"] = True
        if state.get("save_chain_length") != "1" or state.get("save_chain_base_is_graph") != "1":
            result["problems"].append("save-under chain not back to its base: %s" % state)
        final_png = os.path.join(work, "final.png")
        if os.path.exists(final_png):
            start = start_screen(binary, sample, mouse, work)
            result["problems"] += consistent(pngread.read_indices(final_png)[2], start)
        else:
            result["problems"].append("no final screenshot")
    if result["problems"]:
        result["work"] = work
        result["stderr_tail"] = err[-2000:]
    elif not keep:
        shutil.rmtree(work, ignore_errors=True)
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--samples", default=os.path.join(os.path.dirname(__file__), "..", "..",
                                                          "samples"))
    parser.add_argument("--sessions", type=int, default=4)
    parser.add_argument("--events", type=int, default=400)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=int, default=600)
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    failures, in_loop = 0, 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_session, binary, args.samples, i, args.seed, args.events,
                               args.timeout, args.keep) for i in range(args.sessions)]
        for future in concurrent.futures.as_completed(futures):
            r = future.result()
            in_loop += r["main_loop"]
            if r["problems"]:
                failures += 1
                print("session %d (%s) FAILED: %s  [kept in %s]" % (
                    r["index"], "mouse" if r["mouse"] else "no mouse", "; ".join(r["problems"]),
                    r.get("work")))
                if r.get("stderr_tail"):
                    print(r["stderr_tail"])
    print("%d sessions of %d events: %d ended in the main loop, %d failed"
          % (args.sessions, args.events, in_loop, failures))
    print("%d passed, %d failed" % (args.sessions - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
