#!/usr/bin/env python3
"""The plug-ins in console jalv, as a user runs them: a JACK server of the test's own on the dummy
driver (no sound card), jalv hosting the plug-in, and jack_take playing sound into it and
recording what it plays. Each row is one check, measured in the recording.

  jalv-on-jack.py JACK_TAKE WORK_FOLDER     (LV2_PATH leading to the bundles)

Prints one line a row and "N passed, M failed".
"""
import math
import os
import subprocess
import sys
import time

import sound
from rows import Rows

RATE = 48000
PERIOD = 256
XRUN = 6  # jack_take's exit status for a take with an xrun
BANDSTACK = "urn:tapedeck-bandstack:bandstack"
TAPEDECK = "urn:tapedeck-bandstack:tapedeck"
TAPEDECK_CV = "urn:tapedeck-bandstack:tapedeck-cv"
CV_INPUTS = ("gate_cv", "rewind_cv", "file_pos_cv", "start_adj_cv", "end_adj_cv", "pitch_cv")
DECK_TONE = 480.0  # the player's fixture: a sine, played at the root note (60) at its own pitch
DECK_AMPLITUDE = 0.5


class JackServer:
    """jackd on the dummy driver under a server name no other run shares, for the rows' lifetime."""

    def __init__(self, work):
        self.name = "lv2hosts-%d" % os.getpid()
        os.environ["JACK_DEFAULT_SERVER"] = self.name
        self.log = open(os.path.join(work, "jackd.log"), "w")
        # -r: no real-time scheduling, which a CI container does not grant.
        self.process = subprocess.Popen(["jackd", "-r", "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)],
                                        stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: subprocess.run(["jack_lsp"], capture_output=True).returncode == 0, "the JACK server")

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:  # a server busy with a client that died stays up otherwise
            self.process.kill()
            self.process.wait()
        self.log.close()


class Jalv:
    """Console jalv hosting one plug-in under a JACK name, its command line on a pipe."""

    def __init__(self, work, name, uri, args=()):
        self.name = name
        self.log = open(os.path.join(work, name + ".log"), "w")
        self.process = subprocess.Popen(["jalv", "-x", "-n", name, *args, uri], stdin=subprocess.PIPE,
                                        stdout=self.log, stderr=subprocess.STDOUT, text=True)
        wait_for(lambda: self.port("") in ports() or self.process.poll() is not None, "jalv's ports")
        if self.process.poll() is not None:
            raise RuntimeError("jalv %s stopped at once; see %s.log" % (uri, name))

    def port(self, symbol):
        return "%s:%s" % (self.name, symbol)

    def command(self, line):
        """A console command, given time to reach the plug-in (jalv passes it on at its UI rate)."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        time.sleep(0.3)

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.log.close()


def ports():
    listing = subprocess.run(["jack_lsp"], capture_output=True, text=True).stdout
    return {line.strip() for line in listing.splitlines()} | {line.split(":")[0] + ":" for line in listing.splitlines()}


def wait_for(ready, what, seconds=20):
    deadline = time.monotonic() + seconds
    while not ready():
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.05)


class Takes:
    """jack_take, run once a take, its files numbered in the work folder."""

    def __init__(self, program, work):
        self.program = program
        self.work = work
        self.count = 0

    def take(self, length, records, plays=(), during=None, score=None, holds=()):
        """Plays the (port, WAVE file) pairs, the score of (seconds, MIDI bytes) events into the
        (MIDI port, events) pair `score` and the (port, value) holds, and records the ports,
        running `during` meanwhile; gives the recording, one list of samples a recorded port."""
        self.count += 1
        out = os.path.join(self.work, "take%d.wav" % self.count)
        args = [self.program, "--name", "take%d" % self.count, "--out", out, "--frames", str(seconds(length))]
        if score:
            port, events = score
            path = os.path.join(self.work, "take%d.score" % self.count)
            with open(path, "w") as f:
                f.writelines("%d %s\n" % (seconds(t), " ".join("%02x" % b for b in message)) for t, message in events)
            args += ["--score", path, "--midi-to", port]
        for port, value in holds:
            args += ["--hold", "%s=%g" % (port, value)]
        for port, path in plays:
            args += ["--play", "%s=%s" % (port, path)]
        for port in records:
            args += ["--record", port]
        # A take during which some client missed a cycle is no measurement: it is taken again,
        # after a pause for whatever loaded the machine.
        for attempt in range(10):
            if attempt:
                time.sleep(1)
            process = subprocess.Popen(args)
            if during:
                during()
            status = process.wait(timeout=60)
            if status != XRUN:
                break
        if status != 0:
            raise RuntimeError("jack_take failed (exit status %d): %s" % (status, " ".join(args)))
        return sound.read(out)[1]


def seconds(t):
    return int(t * RATE)


def preset(work, name, plugin, controls, file=None):
    """A preset bundle, work/lv2/NAME.lv2, of the given control values (and the player's file). The
    preset is its file, state.ttl, as jalv saves one, so that it also serves `jalv -l FOLDER`.
    Gives the preset's URI and the folder."""
    folder = os.path.abspath(os.path.join(work, "lv2", name + ".lv2"))
    os.makedirs(folder, exist_ok=True)
    uri = "file://" + os.path.join(folder, "state.ttl")
    prefixes = ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n")
    with open(os.path.join(folder, "manifest.ttl"), "w") as f:
        f.write(prefixes + "<state.ttl> a pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:seeAlso <state.ttl> .\n" % plugin)
    body = "<> a pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:label \"%s\"" % (plugin, name)
    body += "".join(' ;\n\tlv2:port [ lv2:symbol "%s" ; pset:value %s ]' % (s, float(v)) for s, v in controls.items())
    if file:
        body += " ;\n\tstate:state [ <%s#file> <file://%s> ]" % (TAPEDECK, os.path.abspath(file))
    with open(os.path.join(folder, "state.ttl"), "w") as f:
        f.write(prefixes + body + " .\n")
    return uri, folder


def eq_level(takes, jalv, tone_file):
    """The equalizer's output level for the 1 kHz tone, in windows of 20 periods."""
    out = takes.take(1.0, [jalv.port("out")], plays=[(jalv.port("in"), tone_file)])[0]
    return sound.steady_level(out[seconds(0.2):seconds(0.95)], RATE // 50)


def bypass_row(rows, takes, jalv, tone_file, flat_db, boost_db):
    """The bypass switched off and on, again and again, during a steady tone through a +6 dB peak:
    the bypassed stretches sound as the flat equalizer does, and no step between two samples is
    larger than the boosted tone's own steepest (a hard switch between the two levels steps by up
    to half the boosted amplitude)."""
    def switch():  # a command every 0.3 s, from 0.2 s on
        time.sleep(0.2)
        for n in range(6):
            jalv.command("set enabled %d" % (n % 2))

    out = takes.take(2.4, [jalv.port("out")], plays=[(jalv.port("in"), tone_file)], during=switch)[0]
    stretch = out[seconds(0.1):seconds(2.3)]
    steepest = 10 ** (boost_db / 20) * math.sqrt(2) * 2 * math.pi * 1000 / RATE
    step = sound.largest_step(stretch)
    window = RATE // 50
    levels = [sound.rms_db(stretch[n:n + window]) for n in range(0, len(stretch) - window + 1, window)]
    bypassed = sorted(l for l in levels if l < boost_db - 3)
    dry = bypassed[len(bypassed) // 2] if bypassed else float("nan")
    rows.check("bandstack: the bypass switched off and on six times is free of clicks, and bypassed is dry",
               step <= 1.25 * steepest and len(bypassed) >= 10 and abs(dry - flat_db) < 0.2,
               "largest step %.4f, allowed %.4f; %d windows of 20 ms bypassed, at %.2f dB, flat %.2f dB" % (
                   step, 1.25 * steepest, len(bypassed), dry, flat_db))


def key_pitch(key, transpose=0):
    return DECK_TONE * 2 ** ((key - 60 + transpose) / 12)


def notes(*played):
    """MIDI events of (key, from seconds, to seconds) notes at full velocity, channel 1."""
    return [event for key, start, end in played for event in ((start, (0x90, key, 127)), (end, (0x80, key, 0)))]


def play_deck(takes, jalv, played, length, cv=False):
    """The player's left output while the notes play; the CV edition's every CV input is held at
    0 V, as a host that connects every port to silence does."""
    holds = [(jalv.port(symbol), 0.0) for symbol in CV_INPUTS] if cv else []
    return takes.take(length, [jalv.port("out_l")], score=(jalv.port("control"), notes(*played)), holds=holds)[0]


def keyboard_row(rows, takes, work, edition, state_folder):
    """A keyboard alone plays the file: every control at its default, the file from a state, two
    notes in turn at their pitches, each starting and ending within what the envelope allows."""
    cv = edition == TAPEDECK_CV
    jalv = Jalv(work, "deck-cv" if cv else "deck", edition, ["-l", state_folder])
    out = play_deck(takes, jalv, [(60, 0.2, 0.7), (67, 0.9, 1.4)], 1.7, cv)
    jalv.close()
    errors = [abs(sound.cents(sound.pitch(out[seconds(a):seconds(b)], RATE), key_pitch(k)))
              for k, a, b in ((60, 0.25, 0.65), (67, 0.95, 1.35))]
    # The default envelope: 2 ms up, 5 ms down, each a straight line over the tone's own slope.
    steepest = DECK_AMPLITUDE * 2 * math.pi * key_pitch(67) / RATE
    allowed = 1.25 * (steepest + DECK_AMPLITUDE / (0.002 * RATE))
    step = sound.largest_step(out)
    rows.check("tapedeck%s: a keyboard alone plays the file at each note's pitch, with no step at a note's start or end"
               % (" (CV edition, every CV input at 0 V)" if cv else ""),
               max(errors) < 5 and step <= allowed,
               "errors in cents %s; largest step %.4f, allowed %.4f" % (" ".join("%.2f" % e for e in errors), step, allowed))


def chord_row(rows, takes, work, state_folder):
    jalv = Jalv(work, "deck-chord", TAPEDECK, ["-l", state_folder])
    out = play_deck(takes, jalv, [(60, 0.2, 1.2), (64, 0.2, 1.2), (67, 0.2, 1.2)], 1.4)
    jalv.close()
    stretch = out[seconds(0.3):seconds(1.1)]
    levels = [sound.level_at(stretch, RATE, key_pitch(k)) for k in (60, 64, 67)]
    absent = sound.level_at(stretch, RATE, key_pitch(62))
    rows.check("tapedeck: a chord sounds all its notes",
               min(levels) > absent + 40 and max(levels) - min(levels) < 1,
               "notes at %s dB, an unplayed one at %.1f dB" % (" ".join("%.1f" % l for l in levels), absent))


def restored_row(rows, takes, work, what, args, commands=()):
    """A note played after a state (or preset) holding the file and Pitch +12 was applied: it
    sounds an octave above its distance from the root note."""
    jalv = Jalv(work, "deck-" + what.split()[0], TAPEDECK, args)
    for line in commands:
        jalv.command(line)
    out = play_deck(takes, jalv, [(60, 0.2, 0.8)], 1.0)
    jalv.close()
    error = abs(sound.cents(sound.pitch(out[seconds(0.25):seconds(0.75)], RATE), key_pitch(60, 12)))
    rows.check("tapedeck: %s restores the file and Pitch" % what, error < 5, "error %.2f cents" % error)


def main():
    take_program, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    rows = Rows()
    takes = Takes(take_program, work)
    khz = os.path.join(work, "tone-1k.wav")
    sound.sine(khz, 1000, 1.0, phase=0)
    long_khz = os.path.join(work, "tone-1k-long.wav")
    sound.sine(long_khz, 1000, 2.5, phase=0)
    presence, presence_folder = preset(work, "presence", BANDSTACK, {"midlo_cut": 1000, "midlo_gain": 6})
    deck_tone = os.path.join(work, "tone-480.wav")
    sound.sine(deck_tone, DECK_TONE, 3.0, amplitude=DECK_AMPLITUDE)
    _, deck_file = preset(work, "deck-file", TAPEDECK, {}, file=deck_tone)
    _, deck_cv_file = preset(work, "deck-cv-file", TAPEDECK_CV, {}, file=deck_tone)
    octave_up, octave_up_folder = preset(work, "deck-octave", TAPEDECK, {"pitch": 12}, file=deck_tone)
    os.environ["LV2_PATH"] = os.path.join(os.path.abspath(work), "lv2") + ":" + os.environ["LV2_PATH"]

    jack = JackServer(work)
    try:
        flat = Jalv(work, "flat", BANDSTACK)
        flat_db = eq_level(takes, flat, khz)
        flat.close()
        boost = Jalv(work, "boost", BANDSTACK, ["-c", "midlo_cut=1000", "-c", "midlo_gain=6"])
        boost_db = eq_level(takes, boost, khz)
        boost.close()
        rows.check("bandstack: a +6 dB peak at 1 kHz set on jalv's command line lifts a 1 kHz tone by 6 dB",
                   abs(boost_db - flat_db - 6) < 0.1, "%+.2f dB" % (boost_db - flat_db))

        loaded = Jalv(work, "eq-loaded", BANDSTACK, ["-l", presence_folder])
        loaded_db = eq_level(takes, loaded, khz)
        loaded.close()
        rows.check("bandstack: a state loaded at start (jalv -l) restores its controls",
                   abs(loaded_db - flat_db - 6) < 0.1, "%+.2f dB" % (loaded_db - flat_db))

        switched = Jalv(work, "eq-off", BANDSTACK, ["-c", "midlo_cut=1000", "-c", "midlo_gain=6", "-c", "midlo_on=0"])
        off_db = eq_level(takes, switched, khz)
        switched.close()
        rows.check("bandstack: a band switched off leaves the tone as flat, whatever its gain",
                   abs(off_db - flat_db) < 0.01, "%+.3f dB" % (off_db - flat_db))

        bypass = Jalv(work, "eq-bypass", BANDSTACK, ["-c", "midlo_cut=1000", "-c", "midlo_gain=6"])
        bypass_row(rows, takes, bypass, long_khz, flat_db, boost_db)
        bypass.close()

        # jalv reads a preset's own file only when it lists the presets: a user lists them first.
        console = Jalv(work, "eq-console", BANDSTACK)
        console.command("presets")
        console.command("preset " + presence)
        preset_db = eq_level(takes, console, khz)
        console.close()
        rows.check("bandstack: console jalv's preset command applies the preset's controls",
                   abs(preset_db - flat_db - 6) < 0.1, "%+.2f dB" % (preset_db - flat_db))

        keyboard_row(rows, takes, work, TAPEDECK, deck_file)
        keyboard_row(rows, takes, work, TAPEDECK_CV, deck_cv_file)
        chord_row(rows, takes, work, deck_file)
        restored_row(rows, takes, work, "a state loaded at start (jalv -l)", ["-l", octave_up_folder])
        restored_row(rows, takes, work, "console jalv's preset command", [], ["presets", "preset " + octave_up])
    finally:
        jack.close()
    return rows.summary()


if __name__ == "__main__":
    sys.exit(main())
