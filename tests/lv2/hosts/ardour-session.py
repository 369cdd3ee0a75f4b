#!/usr/bin/env python3
"""The plug-ins in Ardour, headless, as a user's session holds them: ardour7-lua on the Dummy backend
makes a session with the plug-ins on tracks and saves it, the test lays a region of a tone on the
equalizer's track, ardour7-export renders the session, and ardour7-lua reopens it to read back
what the plug-ins hold. Each row is one check, measured in the exports or read from Ardour.

  ardour-session.py SCRIPT_FOLDER WORK_FOLDER     (LV2_PATH leading to the bundles)

Ardour runs under a HOME of its own in WORK_FOLDER, so no user's configuration is read or written.
Prints one line a row and "N passed, M failed".
"""
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import sound

RATE = 48000
SUPERCLOCKS = 282240000  # Ardour 7's audio time unit, a second's share
BANDSTACK = "urn:tapedeck-bandstack:bandstack"
NAME = "hosts"


def parameter_indices(uri):
    """Ardour's parameter index of each control port's symbol: control ports counted in port order,
    inputs and outputs alike, as Ardour numbers an LV2 plug-in's parameters."""
    text = subprocess.run(["lv2info", uri], check=True, capture_output=True, text=True).stdout
    indices, count, kinds = {}, 0, []
    for block in re.split(r"\n\tPort \d+:\n", text)[1:]:
        kinds = re.findall(r"http://lv2plug.in/ns/lv2core#(\w+Port)", block)
        symbol = re.search(r"Symbol:\s+(\S+)", block).group(1)
        if "ControlPort" in kinds:
            indices[symbol] = count
            count += 1
    return indices


def lua(script, env, log):
    """Runs a session script in ardour7-lua; gives its printed lines."""
    result = subprocess.run(["ardour7-lua", script], env=env, capture_output=True, text=True, timeout=120)
    with open(log, "w") as f:
        f.write(result.stdout + result.stderr)
    if result.returncode != 0:
        raise RuntimeError("ardour7-lua %s failed; see %s" % (os.path.basename(script), log))
    return result.stdout.splitlines(), result.stdout + result.stderr


def export(session_dir, snapshot, out, env, log):
    result = subprocess.run(["ardour7-export", "-b", "float", "-o", out, session_dir, snapshot], env=env,
                            capture_output=True, text=True, timeout=120)
    with open(log, "w") as f:
        f.write(result.stdout + result.stderr)
    if result.returncode != 0 or not os.path.exists(out):
        raise RuntimeError("ardour7-export %s failed; see %s" % (snapshot, log))
    return sound.read(out)[1]


class SessionFile:
    """The saved session's XML, for what the session tool cannot do: lay regions of files the test
    made, and set the session range that the exporter renders."""

    def __init__(self, session_dir):
        self.dir = session_dir
        self.path = os.path.join(session_dir, NAME + ".ardour")
        self.tree = ElementTree.parse(self.path)
        self.root = self.tree.getroot()
        self.next_id = int(self.root.get("id-counter")) + 1000

    def new_id(self):
        self.next_id += 1
        return str(self.next_id)

    def audio_region(self, track, channel_files, frames):
        """A region of mono files, one a channel, at the session's start on the track's playlist."""
        sources = self.root.find("Sources")
        folder = os.path.join(self.dir, "interchange", NAME, "audiofiles")
        ids = []
        for path in channel_files:
            shutil.copy(path, folder)
            ids.append(self.new_id())
            ElementTree.SubElement(sources, "Source", {
                "name": os.path.basename(path), "type": "audio", "flags": "", "id": ids[-1], "captured-for": "",
                "take-id": "", "natural-position": "a0", "channel": "0", "origin": "", "gain": "1"})
        length = "a%d" % (frames * SUPERCLOCKS // RATE)
        attributes = {
            "name": track + ".1", "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0",
            "automatic": "0", "whole-file": "0", "import": "0", "external": "0", "sync-marked": "0",
            "left-of-split": "0", "right-of-split": "0", "hidden": "0", "position-locked": "0",
            "valid-transients": "0", "start": "a0", "length": length + "@a0", "position": "a0",
            "sync-position": "a0", "ancestral-start": "a0", "ancestral-length": "a0@a0", "stretch": "1",
            "shift": "1", "layering-index": "0", "tags": "", "contents": "0", "rgroup": "0",
            "envelope-active": "0", "default-fade-in": "0", "default-fade-out": "0", "fade-in-active": "0",
            "fade-out-active": "0", "fade-before-fx": "0", "scale-amplitude": "1", "id": self.new_id(),
            "type": "audio", "first-edit": "nothing", "channels": str(len(ids))}
        for n, source in enumerate(ids):
            attributes["source-%d" % n] = source
            attributes["master-source-%d" % n] = source
        self.playlist(track).append(ElementTree.Element("Region", attributes))

    def playlist(self, track):
        for playlist in self.root.find("Playlists"):
            if playlist.get("name") == track:
                return playlist
        raise RuntimeError("no playlist for track " + track)

    def session_range(self, frames):
        locations = self.root.find("Locations")
        ElementTree.SubElement(locations, "Location", {
            "id": self.new_id(), "name": "session", "start": "a0", "end": "a%d" % (frames * SUPERCLOCKS // RATE),
            "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})

    def save(self):
        self.root.set("id-counter", str(self.next_id + 1))
        self.tree.write(self.path, encoding="UTF-8", xml_declaration=True)


class Rows:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, what, ok, detail):
        print("%s: %s (%s)" % (what, "ok" if ok else "FAILED", detail))
        if ok:
            self.passed += 1
        else:
            self.failed += 1


def seconds(t):
    return int(t * RATE)


def main():
    scripts, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local", "share"))
    session_dir = os.path.join(work, NAME)
    rows = Rows()

    # The equalizer's track plays a 1 kHz tone on both channels for four seconds.
    length = 4.0
    tone = [os.path.join(work, "tone-1k-%s.wav" % side) for side in "LR"]
    for path in tone:
        sound.sine(path, 1000, length, amplitude=0.25, phase=0)
    eq = parameter_indices(BANDSTACK)
    boost = {"midlo_cut": 1000.0, "midlo_gain": 6.0}

    lines, _ = lua(os.path.join(scripts, "ardour", "make-session.lua"), dict(
        env, SESSION_DIR=session_dir, SESSION_NAME=NAME, EQ_URI=BANDSTACK,
        EQ_CONTROLS=" ".join("%d=%g" % (eq[s], v) for s, v in boost.items())), os.path.join(work, "make.log"))
    rows.check("bandstack: Ardour makes it on a stereo track (new_plugin not nil)",
               "plugin %s loaded" % BANDSTACK in lines, "; ".join(l for l in lines if l.startswith(("plugin", "control"))))

    session = SessionFile(session_dir)
    session.audio_region("EQ", tone, seconds(length))
    session.session_range(seconds(length))
    session.save()

    read = sorted(eq[s] for s in boost)
    lines, _ = lua(os.path.join(scripts, "ardour", "reopen-session.lua"), dict(
        env, SESSION_DIR=session_dir, SESSION_NAME=NAME, READ=" ".join(map(str, read)), SNAPSHOT="flat",
        SNAPSHOT_CONTROLS="%d=0" % eq["midlo_gain"]), os.path.join(work, "reopen.log"))
    held = {int(m.group(1)): float(m.group(2)) for m in
            (re.match(r"control EQ %s (\d+) (\S+)$" % re.escape(BANDSTACK), l) for l in lines) if m}
    rows.check("bandstack: the reopened session holds the controls it was saved with",
               held == {eq[s]: v for s, v in boost.items()}, "read back %s" % held)

    boosted = export(session_dir, NAME, os.path.join(work, "boosted.wav"), env, os.path.join(work, "export.log"))
    flat = export(session_dir, "flat", os.path.join(work, "flat.wav"), env, os.path.join(work, "export-flat.log"))
    middle = slice(seconds(1.0), seconds(3.0))
    level = sound.rms_db(boosted[0][middle])
    rows.check("the export is not silent", level > -30, "left channel at %.1f dB RMS" % level)
    lifts = [sound.level_at(b[middle], RATE, 1000) - sound.level_at(f[middle], RATE, 1000)
             for b, f in zip(boosted, flat)]
    rows.check("bandstack: a +6 dB peak at 1 kHz lifts the tone by 6 dB on both channels of the export",
               len(lifts) == 2 and all(abs(l - 6) < 0.1 for l in lifts), " ".join("%+.2f dB" % l for l in lifts))

    print("%d passed, %d failed" % (rows.passed, rows.failed))
    return 1 if rows.failed else 0


if __name__ == "__main__":
    sys.exit(main())
