#!/usr/bin/env python3
"""The plug-ins in Ardour, headless, as a user's session holds them: ardour7-lua on the Dummy backend
makes a session with tapedeck on a MIDI track (its file and Pitch from a preset) and the stereo
bandstack on a stereo audio track, and saves it; the test lays a region of a tone on the audio
track and a MIDI region of a chord and a melody on the other, ardour7-export renders the session,
and ardour7-lua reopens it to read back what the plug-ins hold. Each row is one check, measured in
the exports or read from Ardour.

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
from rows import Rows

RATE = 48000
SUPERCLOCKS = 282240000  # Ardour 7's audio time unit, a second's share
TICKS = 1920  # Ardour's beat time unit, a quarter note's share
TEMPO = 120  # a new session's tempo: a quarter note lasts half a second
TAPEDECK = "urn:tapedeck-bandstack:tapedeck"
TAPEDECK_CV = "urn:tapedeck-bandstack:tapedeck-cv"
BANDSTACK = "urn:tapedeck-bandstack:bandstack-stereo"
DECK_TONE = 480.0  # the player's file: a sine at the root note
NAME = "hosts"


def parameter_indices(uri):
    """Ardour's parameter index of each control port's symbol: control ports counted in port order,
    inputs and outputs alike, as Ardour numbers an LV2 plug-in's parameters."""
    text = subprocess.run(["lv2info", uri], check=True, capture_output=True, text=True).stdout
    indices, count = {}, 0
    for block in re.split(r"\n\tPort \d+:\n", text)[1:]:
        kinds = re.findall(r"http://lv2plug.in/ns/lv2core#(\w+Port)", block)
        symbol = re.search(r"Symbol:\s+(\S+)", block).group(1)
        if "ControlPort" in kinds:
            indices[symbol] = count
            count += 1
    return indices


def failed(what, log):
    """Raises for a host that failed, with the end of its log, where it says why."""
    with open(log) as f:
        tail = [l for l in f.read().splitlines() if "has no known data type" not in l][-20:]
    raise RuntimeError("%s failed; the end of %s:\n%s" % (what, log, "\n".join(tail)))


# Now and then, on a loaded machine, Ardour 7.3 registers a new track's port twice and gives up
# ("Port already exists"); that run says nothing of the plug-ins and is made again.
PORT_CLASH = "Port already exists"


def run_host(command, env, log, fresh=None):
    """Runs an Ardour tool, again after a port clash (`fresh`, a folder the run makes, removed
    first); gives its result, with its output in `log`."""
    for _ in range(3):
        if fresh:
            shutil.rmtree(fresh, ignore_errors=True)
        result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
        with open(log, "w") as f:
            f.write(result.stdout + result.stderr)
        if result.returncode == 0 or PORT_CLASH not in result.stdout + result.stderr:
            return result
    return result


def lua(script, env, log, fresh=None):
    """Runs a session script in ardour7-lua; gives its printed lines and its whole output."""
    result = run_host(["ardour7-lua", script], env, log, fresh)
    if result.returncode != 0:
        failed("ardour7-lua " + os.path.basename(script), log)
    return result.stdout.splitlines(), result.stdout + result.stderr


def export(session_dir, snapshot, out, env, log):
    result = run_host(["ardour7-export", "-b", "float", "-o", out, session_dir, snapshot], env, log)
    if result.returncode != 0 or not os.path.exists(out):
        failed("ardour7-export " + snapshot, log)
    return sound.read(out)[1]


def write_smf(path, notes):
    """A standard MIDI file of one track, TICKS to the quarter note, of the notes (key, first beat,
    beats held) at velocity 100 on channel 1."""
    events = sorted([(round(start * TICKS), 0x90, key, 100) for key, start, held in notes] +
                    [(round((start + held) * TICKS), 0x80, key, 0) for key, start, held in notes])

    def number(value):  # a variable-length quantity
        out = [value & 0x7F]
        while value > 0x7F:
            value >>= 7
            out.insert(0, 0x80 | (value & 0x7F))
        return bytes(out)

    track, now = b"", 0
    for tick, status, key, velocity in events:
        track += number(tick - now) + bytes([status, key, velocity])
        now = tick
    track += number(0) + bytes([0xFF, 0x2F, 0x00])
    with open(path, "wb") as f:
        f.write(b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big") +
                TICKS.to_bytes(2, "big"))
        f.write(b"MTrk" + len(track).to_bytes(4, "big") + track)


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

    def midi_region(self, track, notes, beats):
        """A region of the notes (key, first beat, beats held) on the track's playlist, from an SMF
        file in the session's MIDI folder. Ardour saves a session only when its MIDI sources are
        writable, as the ones it records are."""
        name = track + ".mid"
        write_smf(os.path.join(self.dir, "interchange", NAME, "midifiles", name), notes)
        source = self.new_id()
        ElementTree.SubElement(self.root.find("Sources"), "Source", {
            "name": name, "type": "midi", "flags": "Writable", "id": source, "take-id": "", "natural-position": "b0",
            "origin": ""})
        self.playlist(track).append(ElementTree.Element("Region", {
            "name": track + ".1", "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0",
            "automatic": "0", "whole-file": "1", "import": "0", "external": "0", "sync-marked": "0",
            "left-of-split": "0", "right-of-split": "0", "hidden": "0", "position-locked": "0",
            "valid-transients": "0", "start": "b0", "length": "b%d@b0" % (beats * TICKS), "position": "b0",
            "sync-position": "b0", "ancestral-start": "b0", "ancestral-length": "b0@b0", "stretch": "1",
            "shift": "1", "layering-index": "0", "tags": "", "contents": "0", "rgroup": "0", "id": self.new_id(),
            "type": "midi", "first-edit": "nothing", "source-0": source, "master-source-0": source,
            "channels": "1"}))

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


def seconds(t):
    return int(t * RATE)


def tapedeck_preset(work, file, controls):
    """A preset of the player holding its file and control values, as a user saves one, in a bundle
    of its own under work/lv2 (on the LV2 path). Gives the preset's URI."""
    folder = os.path.abspath(os.path.join(work, "lv2", "deck.lv2"))
    os.makedirs(folder)
    uri = "file://" + os.path.join(folder, "deck.ttl")
    prefixes = ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n")
    with open(os.path.join(folder, "manifest.ttl"), "w") as f:
        f.write(prefixes + "<deck.ttl> a pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:seeAlso <deck.ttl> .\n" % TAPEDECK)
    ports = "".join(' ;\n\tlv2:port [ lv2:symbol "%s" ; pset:value %s ]' % (s, float(v)) for s, v in controls.items())
    with open(os.path.join(folder, "deck.ttl"), "w") as f:
        f.write(prefixes + '<> a pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:label "deck"%s ;\n'
                '\tstate:state [ <%s#file> <file://%s> ] .\n' % (TAPEDECK, ports, TAPEDECK, os.path.abspath(file)))
    return uri


def held_controls(lines, track, uri):
    """What the reopened session printed of a plug-in's parameters: {index: value}."""
    pattern = re.compile(r"control %s %s (\d+) (\S+)$" % (track, re.escape(uri)))
    return {int(m.group(1)): float(m.group(2)) for m in map(pattern.match, lines) if m}


def key_pitch(key, transpose):
    return DECK_TONE * 2 ** ((key - 60 + transpose) / 12)


def main():
    scripts, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               LV2_PATH=os.path.join(os.path.abspath(work), "lv2") + ":" + os.environ["LV2_PATH"])
    session_dir = os.path.join(work, NAME)
    rows = Rows()

    # The equalizer's track plays a 1 kHz tone on both channels for four seconds; after it, the
    # player's MIDI region plays a chord and a melody, so that each is measured alone.
    eq_length = 4.0
    tone = [os.path.join(work, "tone-1k-%s.wav" % side) for side in "LR"]
    for path in tone:
        sound.sine(path, 1000, eq_length, amplitude=0.25, phase=0)
    eq = parameter_indices(BANDSTACK)
    boost = {"midlo_cut": 1000.0, "midlo_gain": 6.0}

    deck_tone = os.path.join(work, "tone-480.wav")
    sound.sine(deck_tone, DECK_TONE, 3.0)
    deck = parameter_indices(TAPEDECK)
    transpose = 12  # the preset's Pitch: every note an octave above its distance from the root
    preset = tapedeck_preset(work, deck_tone, {"pitch": transpose})
    envelope = {"attack": 3.0, "release": 20.0}
    region_beat = 10  # the region starts at 5 s
    chord = [(60, 0, 2), (64, 0, 2), (67, 0, 2)]
    melody = [(72, 3, 1), (67, 4, 1), (65, 5, 1), (62, 6, 1), (48, 7, 1)]
    end = seconds((region_beat + 8.5) * 60 / TEMPO)

    lines, log = lua(os.path.join(scripts, "ardour", "make-session.lua"), dict(
        env, SESSION_DIR=session_dir, SESSION_NAME=NAME, EQ_URI=BANDSTACK,
        EQ_CONTROLS=" ".join("%d=%g" % (eq[s], v) for s, v in boost.items()), KEYS_URI=TAPEDECK,
        KEYS_PRESET=preset, KEYS_CONTROLS=" ".join("%d=%g" % (deck[s], v) for s, v in envelope.items())),
        os.path.join(work, "make.log"), fresh=session_dir)
    said = "; ".join(l for l in lines if l.startswith(("plugin", "control", "preset")))
    # The CV edition is for modular hosts: Ardour has no CV ports and leaves it out, as it should.
    unknown = [l for l in log.splitlines() if "has no known data type" in l and "LV2<%s>" % TAPEDECK_CV not in l]
    rows.check("Ardour finds no port of unknown type in tapedeck and bandstack", not unknown,
               "%d such lines%s" % (len(unknown), (": " + unknown[0]) if unknown else ""))
    rows.check("tapedeck: Ardour makes it on a MIDI track (new_plugin not nil)", "plugin %s loaded" % TAPEDECK in lines, said)
    instances = [p.get("count") for p in ElementTree.parse(os.path.join(session_dir, NAME + ".ardour")).iter("Processor")
                 if p.get("unique-id") == BANDSTACK]
    rows.check("bandstack-stereo: Ardour makes it on a stereo track as one instance (new_plugin not nil)",
               "plugin %s loaded" % BANDSTACK in lines and instances == ["1"], "%s; instances %s" % (said, instances))
    rows.check("tapedeck: Ardour loads a preset that holds its file and Pitch",
               "preset %s missing" % preset not in lines and not any(l.startswith("control") for l in lines), said)

    session = SessionFile(session_dir)
    session.audio_region("EQ", tone, seconds(eq_length))
    session.midi_region("Keys", [(k, region_beat + b, h) for k, b, h in chord + melody], region_beat + 8)
    session.session_range(end)
    session.save()

    lines, _ = lua(os.path.join(scripts, "ardour", "reopen-session.lua"), dict(
        env, SESSION_DIR=session_dir, SESSION_NAME=NAME, SNAPSHOT="flat",
        SNAPSHOT_CONTROLS="EQ:%d=0" % eq["midlo_gain"]), os.path.join(work, "reopen.log"))
    held = held_controls(lines, "EQ", BANDSTACK)
    rows.check("bandstack-stereo: the reopened session holds the controls it was saved with",
               all(held.get(eq[s]) == v for s, v in boost.items()), "read back %s" % {s: held.get(eq[s]) for s in boost})
    held = held_controls(lines, "Keys", TAPEDECK)
    saved = dict(envelope, pitch=float(transpose))
    rows.check("tapedeck: the reopened session holds the controls it was saved with",
               all(held.get(deck[s]) == v for s, v in saved.items()), "read back %s" % {s: held.get(deck[s]) for s in saved})

    # The exporter opens the saved session afresh: what it plays is what the session restored.
    boosted = export(session_dir, NAME, os.path.join(work, "boosted.wav"), env, os.path.join(work, "export.log"))
    flat = export(session_dir, "flat", os.path.join(work, "flat.wav"), env, os.path.join(work, "export-flat.log"))
    middle = slice(seconds(1.0), seconds(3.0))
    level = sound.rms_db(boosted[0][middle])
    rows.check("the export is not silent", level > -30, "left channel at %.1f dB RMS" % level)
    lifts = [sound.level_at(b[middle], RATE, 1000) - sound.level_at(f[middle], RATE, 1000)
             for b, f in zip(boosted, flat)]
    rows.check("bandstack-stereo: a +6 dB peak at 1 kHz lifts the tone by 6 dB on both channels of the export",
               len(lifts) == 2 and all(abs(l - 6) < 0.1 for l in lifts), " ".join("%+.2f dB" % l for l in lifts))

    beat = 60 / TEMPO
    errors = []
    for key, start, held_beats in melody:
        at = (region_beat + start) * beat
        stretch = boosted[0][seconds(at + 0.1):seconds(at + held_beats * beat - 0.05)]
        errors.append(abs(sound.cents(sound.pitch(stretch, RATE), key_pitch(key, transpose))))
    rows.check("tapedeck: the melody's notes sound at their pitches in the export (restored file and Pitch)",
               max(errors) < 5, "errors in cents %s" % " ".join("%.2f" % e for e in errors))
    at = region_beat * beat
    stretch = boosted[0][seconds(at + 0.2):seconds(at + 0.9)]
    levels = [sound.level_at(stretch, RATE, key_pitch(k, transpose)) for k, _, _ in chord]
    absent = sound.level_at(stretch, RATE, key_pitch(62, transpose))
    rows.check("tapedeck: the chord sounds all its notes in the export",
               max(levels) - min(levels) < 3 and min(levels) > -40 and absent < min(levels) - 30,
               "levels %s dB, %.1f dB where no note was played" % (" ".join("%.1f" % l for l in levels), absent))

    return rows.summary()


if __name__ == "__main__":
    sys.exit(main())
