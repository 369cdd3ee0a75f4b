"""The helpers of scripts/bench.sh, and the one table it prints from the raw results.

  table.py sox-effects                          the sox chain of the equalizer benchmarks
  table.py signal pink|white PATH               writes an equalizer signal
  table.py sox pink|white PATH ROUNDS [PIN...]  times sox's chain on the signal, once per round
  table.py patches DIR                          writes the scale patches into DIR
  table.py render NAME FLAVOUR DIR CMD...       runs CMD ({patch}, {out}): modhost's figures of one render
  table.py callgrind NAME OUT.callgrind RUN.json    instructions per frame of a bench_modules run
  table.py callgrind-sox CHAIN.out COPY.out SAMPLES instructions per sample of the sox chain
  table.py table RAWDIR OUT.md OUT.json         the table
"""
import json
import math
import os
import re
import statistics
import subprocess
import sys
import time

# The five bands of the equalizer benchmarks: Hz, slope or this system's bandwidth (octaves), dB.
BANDS = [(110, 0.5, 6), (500, 1.0, -4), (2000, 1.0, 3), (6000, 0.8, -3), (8000, 0.7, 5)]
PLAYERS = 64
RENDER_SECONDS = 40


def sox_effects():
    (f0, s0, g0), peaks, (f4, s4, g4) = BANDS[0], BANDS[1:4], BANDS[4]
    # sox's bandwidth in octaves is twice this system's (its sinh factor is ln 2 / 2).
    chain = [f"bass {g0:g} {f0:g} {s0:g}s"] + [f"equalizer {f:g} {bw / 2:g}o {g:g}" for f, bw, g in peaks]
    return " ".join(chain + [f"treble {g4:g} {f4:g} {s4:g}s"])


# The equalizer benchmarks' signals, as sox makes them: mono 32-bit float at 44.1 kHz, well below
# full scale, so that no band clips in sox's integer samples. Pink noise is the goals' signal;
# sox's chain costs about twice as much on white noise.
SIGNALS = {"pink": "synth 20 pinknoise vol 0.1", "white": "synth 20 whitenoise vol 0.1"}
SIGNAL_FORMAT = ["-r", "44100", "-c", "1", "-t", "f32"]


def write_signal(name, path):
    subprocess.run(["sox", "-V1", "-n"] + SIGNAL_FORMAT + [path] + SIGNALS[name].split(), check=True)


def sox_command(path, effects):
    return ["sox", "-V1", "-D", "-t", "f32"] + SIGNAL_FORMAT[:4] + [path, "-t", "f32", "/dev/null"] + effects


def sox_rounds(name, path, rounds, pin):
    """sox's chain in ns per sample, once per round: the wall time of sox reading the signal, running
    the chain and writing nowhere, less that of the same command without the chain, each under
    `pin` (a command prefix such as taskset's)."""
    samples = os.path.getsize(path) // 4
    chain, copy = pin + sox_command(path, sox_effects().split()), pin + sox_command(path, [])
    figures = []
    for _ in range(rounds):
        walls = []
        for words in (chain, copy):
            start = time.perf_counter()
            subprocess.run(words, check=True)
            walls.append(time.perf_counter() - start)
        figures.append((walls[0] - walls[1]) / samples * 1e9)
    print(json.dumps({"sox": name, "signal": f"sox -n {' '.join(SIGNAL_FORMAT)} {name}.f32 {SIGNALS[name]}",
                      "command": " ".join(sox_command(f"{name}.f32", sox_effects().split())),
                      "pin": " ".join(pin), "samples": samples, "round_ns": figures}))


def eq_pins():
    """The bands as bandstack's pins in volts."""
    names = ["Low", "Mid-Lo", "Mid", "Mid-Hi", "Hi"]
    pins = {}
    for k, (f, shape, gain) in enumerate(BANDS):
        shelf = k in (0, 4)
        pins[f"{names[k]} Cut"] = math.log2(f / 440.0) + 5.0
        pins[f"{names[k]} {'Slope' if shelf else 'BW'}"] = 10 * shape if shelf else 10 * shape / 4
        pins[f"{names[k]} Gain"] = gain
    return pins


def patch_text(players, equalizers, seconds):
    lines = ["sample_rate = 44100", "block_size = 256", f"seconds = {seconds}", ""]
    for p in range(players):
        lines += ["[[module]]", f'name = "deck{p}"', 'library = "tapedeck"', '"Wave File in" = "stereo16.wav"',
                  "Gate = 10", "Pitch = 5", 'Repeat = "On"', ""]
    for e in range(equalizers):
        lines += ["[[module]]", f'name = "eq{e}"', 'library = "bandstack"',
                  f'Input = "deck{e % players}.Output L"']
        lines += [f'"{name}" = {value:.6g}' for name, value in eq_pins().items()] + [""]
    lines += ["[output]", 'channels = ["eq0.Output"]', 'format = "float"', ""]
    return "\n".join(lines)


def write_patches(folder):
    for name, players, equalizers in (("scale-64-64", PLAYERS, PLAYERS), ("scale-eq-64", 1, PLAYERS)):
        with open(os.path.join(folder, f"{name}.toml"), "w") as f:
            f.write(patch_text(players, equalizers, RENDER_SECONDS))


def render(name, flavour, folder, command):
    """The real-time factor and the share of the block loop spent inside the modules' calls, as
    modhost tells them on standard error: its own clock and counts cover the render alone, not
    starting the process (and wine) or loading the modules."""
    words = [w.replace("{patch}", os.path.join(folder, f"{name}.toml"))
              .replace("{out}", os.path.join(folder, f"{name}-{flavour}.wav")) for w in command]
    summary = subprocess.run(words, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    factor = re.search(r"([0-9.]+)x real time", summary)
    share = re.search(r"([0-9.]+)% of it in the modules", summary)
    if not factor or not share:
        raise SystemExit(f"no real-time factor or module share in: {summary}")
    print(json.dumps({"render": name, "flavour": flavour, "real_time_factors": [float(factor.group(1))],
                      "module_percents": [float(share.group(1))]}))


def callgrind_total(path):
    with open(path) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise SystemExit(f"no instruction total in {path}")


def callgrind_functions(path, count=4):
    """The functions that executed the most instructions themselves, by callgrind_annotate."""
    text = subprocess.run(["callgrind_annotate", "--inclusive=no", path], check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout
    found = []
    for line in text.splitlines():
        m = re.match(r"\s*([0-9,]+) \([ 0-9.]+%\)\s+\S*?:(.+?)(?: \[.*\])?$", line)
        if m and "PROGRAM TOTALS" not in line:
            name = re.sub(r"\(.*", "", m.group(2).replace("(anonymous namespace)::", "")).strip().split("::")[-1]
            found.append((name, int(m.group(1).replace(",", ""))))
    return found[:count]


def callgrind(name, out, run_json):
    with open(run_json) as f:
        run = json.loads(f.read())
    total = callgrind_total(out)
    frames = run["frames_per_pass"]
    print(json.dumps({"callgrind": name, "instructions": total, "frames": frames, "per_frame": total / frames,
                      "functions": {f: n / frames for f, n in callgrind_functions(out)}}))


def callgrind_sox(chain, copy, samples):
    total = callgrind_total(chain) - callgrind_total(copy)
    print(json.dumps({"callgrind": "sox", "instructions": total, "frames": samples, "per_frame": total / samples}))


# The table.

def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def gbench(path):
    """Google Benchmark results by name: the median aggregate when there are repetitions, with the
    time of every repetition the file holds (in ms) under "repetitions"."""
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    found, repetitions = {}, {}
    for r in runs:
        if r.get("error_occurred"):
            continue
        name = re.sub(r"/repeats:\d+$", "", r["run_name"])
        if r.get("run_type") == "iteration":
            repetitions.setdefault(name, []).append(ms_of(r))
        if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
            continue
        found[name] = r
    for name, r in found.items():
        r["repetitions"] = repetitions.get(name, [])
    return found


def lv2bench(path):
    """lv2bench -f lines (block, samples, seconds, URI) by plug-in name and block length."""
    if not os.path.exists(path):
        return {}
    found = {}
    with open(path) as f:
        for line in f:
            block, samples, seconds, uri = line.split()
            found[(uri.rsplit(":", 1)[-1], int(block))] = {"samples": int(samples), "seconds": float(seconds)}
    return found


def pooled(lines, key, rounds):
    """Lines of one measurement repeated through the run as one line per `key`, holding the rounds
    (the list under `rounds`) of them all."""
    merged = {}
    for line in lines:
        k = key(line)
        if k in merged:
            merged[k][rounds] = merged[k][rounds] + line[rounds]
        else:
            merged[k] = dict(line)
    return list(merged.values())


def ms_of(run):
    return run["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]


class Rounds:
    """One figure measured once per round; it counts at the median, and its cell shows the spread."""

    def __init__(self, values):
        self.values = sorted(values)
        self.median = statistics.median(self.values)

    def cell(self, unit):
        lo, hi = (fmt(v, "").strip() for v in (self.values[0], self.values[-1]))
        return f"{fmt(self.median, unit)} ({lo} to {hi} over {len(self.values)} rounds)"


def value_of(figure):
    return figure.median if isinstance(figure, Rounds) else figure


def cell_of(figure, unit):
    return figure.cell(unit) if isinstance(figure, Rounds) else fmt(figure, unit)


class Table:
    def __init__(self):
        self.rows = []

    def add(self, area, measure, ours, peer=None, ratio=None, goal=None, met=None, note=""):
        self.rows.append({"area": area, "measure": measure, "ours": ours, "peer": peer, "ratio": ratio,
                          "goal": goal, "met": met, "note": note})

    def compare(self, area, measure, ours, peer, unit, goal=None, higher=True, note="", within=True):
        """`ours` and `peer` in `unit`, as numbers or Rounds (compared at their medians); the ratio
        says how many times faster ours is. A goal below 1 reads as "within 1/goal", unless `within`
        is false."""
        if ours is None or peer is None:
            self.add(area, measure, cell_of(ours, unit), cell_of(peer, unit), note=note + " (missing)")
            return
        ratio = value_of(ours) / value_of(peer) if higher else value_of(peer) / value_of(ours)
        met = None if goal is None else ratio >= goal
        goal_text = None if goal is None else f"within {1 / goal:.3g}x" if goal < 1 and within else f">= {goal:g}x"
        self.add(area, measure, cell_of(ours, unit), cell_of(peer, unit), round(ratio, 2), goal_text, met, note)


def fmt(value, unit):
    if value is None:
        return None
    return f"{value:.3g} {unit}" if value < 100 else f"{value:.0f} {unit}"


# The player's runs: bench_modules arguments, label, goal against libsndfile at its best read size.
# The 5 V runs start from a whole frame, as a rewind to the start does; the last run starts between
# two frames, where every sample is interpolated, and has no goal.
PLAYER_RUNS = (("0.5 fwd", "5 V forward", 0.5), ("0.5 rev", "5 V reverse", 0.5), ("0.625 fwd", "6.25 V forward", 0.35),
               ("0.5 fwd 0.1", "5 V forward from between two frames (Start Adj 0.1)", None))
SNDFILE_READS = (256, 1024, 4096, 16384)


def rate_rounds(m):
    """A bench_modules line's passes as Mframes/s, one figure a pass."""
    return Rounds([m["frames_per_pass"] / s / 1e6 for s in m["round_seconds"]]) if m else None


def time_rounds(run):
    """A Google Benchmark run's repetitions as ms per iteration; its median alone without them."""
    return Rounds(run["repetitions"]) if run and run["repetitions"] else run and ms_of(run)


def player_rows(t, pl, wr, module, grind):
    """The player against libsndfile's sf_readf_float at its fastest read size at the median, and the
    player's own window reads as the ceiling of any of its passes."""
    sizes = "/".join(map(str, SNDFILE_READS))

    # Google Benchmark, 16 bit, natively: times per pass over the same file.
    peers = {n: pl[f"libsndfileStream/{n}"] for n in SNDFILE_READS if f"libsndfileStream/{n}" in pl}
    if peers:
        reads, best = min(peers.items(), key=lambda item: ms_of(item[1]))
        for args, (_, label, goal) in zip(("500/0", "500/1", "625/0"), PLAYER_RUNS):
            t.compare("tapedeck", f"player {label}, 16-bit stereo, 256-sample blocks, warm, vs sf_readf_float in "
                      f"{reads}-frame reads (the fastest of {sizes})", time_rounds(pl.get(f"playerStream/{args}")),
                      time_rounds(best), "ms per file", goal, higher=False, within=False,
                      note="linux, Google Benchmark, the same file, time per pass")

    # bench_modules, natively and the DLL under wine, beside libsndfile on the same core in the same rounds.
    for bits in ("16", "24"):
        file = f"stereo{bits}.wav"
        timed = {n: rate_rounds(module("sndfile", "linux", f"{file} {n}")) for n in SNDFILE_READS}
        timed = {n: f for n, f in timed.items() if f}
        if not timed:
            continue
        reads, peer = max(timed.items(), key=lambda item: item[1].median)
        backward = rate_rounds(module("sndfile", "linux", f"{file} 1023 rev"))
        t.add("tapedeck", f"libsndfile sf_readf_float, {bits}-bit stereo, warm, by frames per read",
              "; ".join(f"{n}: {cell_of(f, 'Mframes/s')}" for n, f in sorted(timed.items())),
              note=f"linux; the fastest at the median, {reads}-frame reads, is the peer of every {bits}-bit row "
                   "below")
        for flavour, area, where in (("linux", "tapedeck", "linux"), ("win32", "win32", "tapedeck.dll under wine")):
            for run, label, goal in PLAYER_RUNS:
                t.compare(area, f"player {label}, {bits}-bit stereo, 256-sample blocks, warm, vs sf_readf_float in "
                          f"{reads}-frame reads", rate_rounds(module("player", flavour, f"{file} {run}")), peer,
                          "Mframes/s", goal, within=False, note=f"{where}, libsndfile native, on the same core")
            for direction, label in (("fwd", "forward"), ("rev", "reverse")):
                t.compare(area, f"the player's window reads alone, {label} (WaveFile: one positioning and one "
                          f"1023-frame read per window), {bits}-bit, vs sf_readf_float in {reads}-frame reads",
                          rate_rounds(module("reads", flavour, f"{file} {direction}")), peer, "Mframes/s",
                          note=f"{where}; the ceiling of the player's passes")
            t.compare(area, f"player 5 V reverse, {bits}-bit stereo, 256-sample blocks, warm, vs sf_readf_float "
                      "backward in 1023-frame reads, positioned before each (reverse play's read pattern)",
                      rate_rounds(module("player", flavour, f"{file} 0.5 rev")), backward, "Mframes/s",
                      note=f"{where}, libsndfile native, on the same core; no goal: it shows what reading "
                           "backward costs a reader whatever it does with the frames")

    t.compare("tapedeck", "player 5 V forward, 1 GiB 16-bit, cold-ish, vs sf_readf_float in 4096-frame reads",
              rate_rounds(module("player", "linux", "long16.wav 0.5 fwd", cold=True)),
              rate_rounds(module("sndfile", "linux", "long16.wav 4096", cold=True)), "Mframes/s",
              note="linux; file's pages dropped from the cache before each pass; one pass each")
    for bits in ("16", "24"):
        name = f"waveFileStream/{bits}", f"libsndfileStream/{bits}"
        if all(n in wr for n in name):
            t.compare("tapedeck", f"WaveFile reader alone, {bits}-bit, 1024-frame reads, vs sf_readf_float in "
                      "1024-frame reads", time_rounds(wr[name[0]]), time_rounds(wr[name[1]]), "ms per file",
                      higher=False, note="linux, Google Benchmark, no positioning between reads")

    # Instructions per file frame, free of the machine's noise, natively.
    def ir(name):
        return grind[name]["per_frame"] if name in grind else None

    for bits in ("16", "24"):
        timed = {n: rate_rounds(module("sndfile", "linux", f"stereo{bits}.wav {n}")) for n in SNDFILE_READS}
        timed = {n: f for n, f in timed.items() if f}
        reads = max(timed.items(), key=lambda item: item[1].median)[0] if timed else 4096
        for run, label, _ in PLAYER_RUNS:
            name = f"player{bits}-{run.replace(' ', '-')}"
            parts = grind.get(name, {}).get("functions", {})
            t.compare("callgrind", f"player {label}, {bits}-bit, instructions per file frame, vs sf_readf_float "
                      f"in {reads}-frame reads", ir(name), ir(f"sndfile{bits}-{reads}"), "Ir", higher=False,
                      note="linux; the engine, its reads and their decoding, not the kernel; the goal is the time "
                           "row's" +
                           "".join(f"; {f} {n:.1f}" for f, n in parts.items()))
        t.compare("callgrind", f"the player's window reads alone, forward, {bits}-bit, vs sf_readf_float in "
                  f"{reads}-frame reads", ir(f"reads{bits}-fwd"), ir(f"sndfile{bits}-{reads}"), "Ir", higher=False,
                  note="linux")


def build_table(raw):
    t = Table()
    eq = gbench(os.path.join(raw, "gbench-equalizer.json"))
    pl = gbench(os.path.join(raw, "gbench-player.json"))
    wr = gbench(os.path.join(raw, "gbench-wave_reader.json"))
    lv = gbench(os.path.join(raw, "gbench-sampler_voices.json"))
    modules = [m if "round_seconds" not in m else
               dict(m, median_seconds=statistics.median(m["round_seconds"]),
                    mframes_per_s=m["frames_per_pass"] / statistics.median(m["round_seconds"]) / 1e6)
               for m in pooled(read_lines(os.path.join(raw, "modules.jsonl")),
                               lambda m: (m["workload"], m["flavour"], m.get("arguments"), m.get("instances"),
                                          m.get("cold", False)), "round_seconds")]
    grind = {r["callgrind"]: r for r in read_lines(os.path.join(raw, "callgrind.jsonl"))}
    render_lines, render_key = read_lines(os.path.join(raw, "render.jsonl")), lambda r: (r["render"], r["flavour"])
    renders = {render_key(r): r for r in pooled(render_lines, render_key, "real_time_factors")}
    for r in pooled(render_lines, render_key, "module_percents"):
        renders[render_key(r)]["module_percents"] = r["module_percents"]
    soxes = {r["sox"]: r for r in pooled(read_lines(os.path.join(raw, "sox.jsonl")), lambda r: r["sox"], "round_ns")}

    def counter(runs, name, key="Msamples"):
        return runs[name][key] if name in runs else None

    def module(workload, flavour, arguments_end="", cold=False, instances=1):
        for m in modules:
            if (m["workload"] == workload and m["flavour"] == flavour and m.get("cold", False) == cold
                    and m.get("arguments", "").endswith(arguments_end) and m.get("instances", 1) == instances):
                return m
        return None

    def ns_per_sample(m):
        return Rounds([s / m["frames_per_pass"] * 1e9 for s in m["round_seconds"]]) if m else None

    def sox(signal):
        return Rounds(soxes[signal]["round_ns"]) if signal in soxes else None

    # bandstack, natively: the module through its exports and sox's chain on one core, in rounds,
    # on the goals' pink noise and on white noise.
    for signal in ("pink", "white"):
        r = soxes.get(signal)
        peer = (f"peer: `{r['command']}`, less the same command without effects, under `{r['pin']}`; "
                f"signal: `{r['signal']}`" if r else "")
        t.compare("bandstack", f"processAudio, 5 bands, 256-sample blocks, {signal} noise, vs sox chain",
                  ns_per_sample(module("equalizer", "linux", f"{signal}.f32")), sox(signal), "ns/sample",
                  3.5 if signal == "pink" else None, higher=False, note=f"linux, self-timed; {peer}")
    module_rate = counter(eq, "EqualizerModule")
    t.compare("bandstack", "same, vs minimal five-biquad loop", module_rate, counter(eq, "ReferenceBiquads"), "Ms/s",
              1 / 1.3, note="linux")
    t.compare("bandstack", "SSE2 kernel alone vs plain chain", counter(eq, "Sse2Chain"),
              counter(eq, "PlainChain"), "Ms/s", note="linux")
    t.compare("bandstack", "dense automation, a pin update every sample: events at 65536-sample blocks vs at 256",
              counter(eq, "DenseAutomation/65536", "Mevents"), counter(eq, "DenseAutomation/256", "Mevents"),
              "Mevents/s", note="linux; near 1x when the cost per event does not grow with the block")

    player_rows(t, pl, wr, module, grind)

    # win32: the DLLs under wine, beside the native peers of the same run.
    eq_win = ns_per_sample(module("equalizer", "win32", "pink.f32"))
    for signal in ("pink", "white"):
        t.compare("win32", f"bandstack.dll processAudio, {signal} noise, vs sox chain",
                  ns_per_sample(module("equalizer", "win32", f"{signal}.f32")), sox(signal), "ns/sample",
                  3.5 if signal == "pink" else None, higher=False, note="wine; sox native, on the same core")
    t.compare("win32", "bandstack.dll vs the native build, pink noise", eq_win,
              ns_per_sample(module("equalizer", "linux", "pink.f32")), "ns/sample", 1 / 1.15, higher=False,
              note="both through the exports, on the same core")
    t.compare("win32", "bandstack.dll vs minimal five-biquad loop (i686)", eq_win,
              ns_per_sample(module("biquads", "win32")), "ns/sample", 1 / 1.3, higher=False, note="wine")
    t.compare("win32", "SSE2 kernel alone (i686) vs sox chain, pink noise", ns_per_sample(module("chain", "win32")),
              sox("pink"), "ns/sample", higher=False, note="wine")

    # The LV2 plug-ins in lv2bench, beside the equalizer through the host library.
    for (name, block), r in sorted(lv2bench(os.path.join(raw, "lv2bench.txt")).items()):
        ours = r["samples"] / r["seconds"] / 1e6
        if name == "bandstack":
            t.compare("lv2", f"bandstack.lv2 in lv2bench, {block}-sample blocks, vs processAudio at 256", ours,
                      module_rate, "Ms/s", note="linux; silence at 48 kHz")
        else:
            t.add("lv2", f"tapedeck.lv2 in lv2bench, {block}-sample blocks", fmt(ours, "Ms/s"),
                  note=f"linux; no file, so the player sleeps: the adapter's own cost; "
                       f"{r['samples'] / 48000 / r['seconds']:.0f}x real time")

    # Sixteen tapedeck.lv2 instances on one 10-minute file, from the file's image in memory, beside
    # the same plug-in reading the disk as it plays.
    voices = {r["library"]: r for r in read_lines(os.path.join(raw, "lv2voices.jsonl"))}
    memory, disk = voices.get("tapedeck.so"), voices.get("tapedeck_streaming_lv2.so")
    t.compare("lv2", "tapedeck.lv2, 16 instances on one 10-minute file: time per block, from memory vs reading the disk",
              memory and memory["us_per_block"], disk and disk["us_per_block"], "us", 1.0, higher=False,
              note="linux; 256-sample blocks at 48 kHz, each instance at its own pitch, the file in the page cache")
    if memory:
        mib = 1 << 20
        t.compare("lv2", "tapedeck.lv2, 16 instances on one file: memory in use vs 16 images of the file",
                  memory["resident_bytes"] / mib, 16 * memory["file_bytes"] / mib, "MiB", 15, higher=False,
                  note=f"linux; resident memory added: one image of the {memory['file_bytes'] / mib:.0f} MiB file, "
                       f"as stored; {memory['resident_after_cleanup'] / mib:.1f} MiB left once the instances are freed")

    # tapedeck.lv2 with 16 voices sounding, as a host drives it, beside 16 players driven directly.
    t.compare("lv2", "tapedeck.lv2, 16 voices, vs 16 player instances through the exports",
              time_rounds(lv.get("samplerVoices")), time_rounds(lv.get("moduleInstances")), "ms", 1 / 1.2, higher=False,
              note="linux; 16 held notes, 256-sample blocks at 48 kHz, two seconds")

    # Instructions per sample: the noise-free column.
    def ir(name):
        return grind[name]["per_frame"] if name in grind else None

    # Instructions explain the time rows, whose goals they do not carry: sox spends part of its time
    # in memory and in its own loop, which instructions do not weigh.
    t.compare("callgrind", "bandstack processAudio vs sox chain (instructions/sample)", ir("equalizer"), ir("sox"),
              "Ir", higher=False, note="linux; the goal is the time row's")
    t.compare("callgrind", "bandstack processAudio vs five-biquad loop", ir("equalizer"), ir("biquads"), "Ir",
              1 / 1.3, higher=False, note="linux")
    t.compare("callgrind", "section chain alone vs five-biquad loop", ir("chain"), ir("biquads"), "Ir",
              higher=False, note="linux")

    # Scale.
    for flavour in ("linux", "win32"):
        m = next((m for m in modules if m["workload"] == "equalizer" and m["flavour"] == flavour
                  and m.get("instances", 1) > 1), None)
        count = Rounds([m["frames_per_pass"] / s / 44100 for s in m["round_seconds"]]) if m else None
        goal = 3000 if flavour == "win32" else None
        t.add("scale", f"equalizers one core runs in real time at 44.1 kHz, host library ({flavour})",
              cell_of(count, "instances"), goal=goal and f">= {goal}",
              met=None if count is None or goal is None else count.median >= goal,
              note=f"{m['instances'] if m else '-'} instances in turn through the exports, 256-sample blocks, "
                   "pink noise, on the same core")
        r = renders.get(("scale-64-64", flavour))
        factor = Rounds(r["real_time_factors"]) if r else None
        host = Rounds([100.0 - p for p in r["module_percents"]]) if r else None
        t.add("scale", f"modhost render, 64 players (16-bit stereo, 5 V, Repeat On) each into an equalizer (five "
              f"bands), 256-sample blocks ({flavour})", cell_of(factor, "x real time"),
              note=f"one core; a {RENDER_SECONDS} s render a round, timed by modhost around the render alone")
        t.add("scale", f"the same render: the host's own share of its block loop ({flavour})", cell_of(host, "%"),
              goal="< 10%", met=None if host is None else host.median < 10.0,
              note="time-stamp counts outside the modules' calls for their blocks, as modhost tells them")
        r = renders.get(("scale-eq-64", flavour))
        count = Rounds([64 * f for f in r["real_time_factors"]]) if r else None
        t.add("scale", f"equalizers one core runs in real time at 44.1 kHz, modhost render ({flavour})",
              cell_of(count, "instances"), goal=">= 2000", met=None if count is None else count.median >= 2000,
              note="64 equalizers and the player feeding them")
    for m in modules:
        if m["workload"] != "sizes":
            continue
        b, p = m["bandstack"], m["tapedeck"]
        t.add("scale", f"bandstack memory per instance ({m['flavour']})", f"{b['total']} B",
              note=f"object {b['object']} (sections {b['sections']}, pin state {b['pin_state']}), plugs {b['plugs']}")
        t.add("scale", f"tapedeck memory per instance ({m['flavour']})", f"{p['total_16']} / {p['total_24']} B",
              note=f"16 / 24 bit: object {p['object']}, plugs {p['plugs']}, windows {p['windows']}, reader "
                   f"{p['reader']}, read buffer {p['read_buffer_16']} / {p['read_buffer_24']}; "
                   f"pitch table {p['shared_pitch_table']} shared")
    return t


def write_table(raw, md_path, json_path):
    t = build_table(raw)
    cells = lambda r: [r["area"], r["measure"], r["ours"] or "-", r["peer"] or "-",
                       "-" if r["ratio"] is None else f"{r['ratio']:.2f}x", r["goal"] or "-",
                       {True: "yes", False: "NO", None: "-"}[r["met"]], r["note"]]
    lines = ["# Benchmarks", "",
             f"Run {time.strftime('%Y-%m-%d %H:%M:%S')}, load average {os.getloadavg()[0]:.1f} on "
             f"{os.cpu_count()} CPUs. Ratio: how many times faster ours is than the peer (for Ir: fewer "
             "instructions).", "",
             "| area | measure | ours | peer | ratio | goal | met | note |",
             "|---|---|---|---|---|---|---|---|"]
    lines += ["| " + " | ".join(str(c) for c in cells(r)) + " |" for r in t.rows]
    with open(md_path, "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(json_path, "w") as f:
        json.dump({"time": time.strftime("%Y-%m-%dT%H:%M:%S"), "load_average": os.getloadavg()[0],
                   "rows": t.rows}, f, indent=1)


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "sox-effects":
        print(sox_effects())
    elif command == "signal":
        write_signal(argv[2], argv[3])
    elif command == "sox":
        sox_rounds(argv[2], argv[3], int(argv[4]), argv[5:])
    elif command == "patches":
        write_patches(argv[2])
    elif command == "render":
        render(argv[2], argv[3], argv[4], argv[5:])
    elif command == "callgrind":
        callgrind(argv[2], argv[3], argv[4])
    elif command == "callgrind-sox":
        callgrind_sox(argv[2], argv[3], int(argv[4]))
    elif command == "table":
        write_table(argv[2], argv[3], argv[4])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
