#!/usr/bin/env python3
"""What LV2 hosts read of both plug-ins, against the design written down in expected/.

  check-descriptions.py BUNDLE_FOLDER EXPECTED_FOLDER

For each plug-in, lv2info's account (name, class, features, extension data, every port's types,
symbol, name, group, designation, range, default, properties and scale points) and, for what
lv2info leaves out (units, and the range and default of CV ports), the plug-in's own Turtle as
sordi reads it, are put in one order and compared with expected/NAME.txt, beside the version its
manifest gives, which must be one that hosts show as a release: minor version above 0 and even,
micro version even. The LV2 path must lead to the bundles in BUNDLE_FOLDER. Prints "N passed, M
failed".
"""
import difflib
import os
import re
import subprocess
import sys

# Each plug-in's name (that of its expected/ file), its bundle and its URI.
PLUGINS = [
    ("tapedeck", "tapedeck", "urn:tapedeck-bandstack:tapedeck"),
    ("tapedeck-cv", "tapedeck", "urn:tapedeck-bandstack:tapedeck-cv"),
    ("bandstack", "bandstack", "urn:tapedeck-bandstack:bandstack"),
    ("bandstack-stereo", "bandstack", "urn:tapedeck-bandstack:bandstack-stereo"),
]
LEFT_OUT = {"Bundle", "Binary", "Data URIs", "Presets", "Has latency"}  # where the build is, not what it is
LV2 = "http://lv2plug.in/ns/lv2core#"
UNITS = "http://lv2plug.in/ns/extensions/units#"


def short(value):
    """A URI by its last segment with its fragment (worker#interface); anything else unchanged."""
    return re.split(r"[/:]", value)[-1] if "://" in value or value.startswith("urn:") else value


def lv2info(uri):
    """lv2info's fields: the plug-in's, then each port's, every list sorted."""
    text = subprocess.run(["lv2info", uri], check=True, capture_output=True, text=True).stdout
    plugin, ports, fields, key = {}, [], None, None
    fields = plugin
    for line in text.splitlines():
        port = re.match(r"^\tPort (\d+):$", line)
        field = re.match(r"^\t+([A-Z][A-Za-z ]*):\s*(.*)$", line)
        point = re.match(r'^\t\t\t(\S+) = "(.*)"$', line)
        more = re.match(r"^\t+ +(\S.*)$", line)
        if port:
            fields = {"Index": [port.group(1)]}
            ports.append(fields)
            key = None
        elif point:
            fields.setdefault("Scale Points", []).append(f"{point.group(1)} {point.group(2)}")
        elif field:
            key = field.group(1)
            fields[key] = [field.group(2)] if field.group(2) else []
        elif more and key:
            fields[key].append(more.group(1))
    return plugin, ports


def turtle_nodes(path):
    """Per subject, from sordi's triples, its predicates and their objects."""
    triples = subprocess.run(["sordi", "-o", "ntriples", path], check=True, capture_output=True, text=True).stdout
    nodes = {}
    pattern = re.compile(r'^(\S+) <([^>]*)> (?:<([^>]*)>|"((?:[^"\\]|\\.)*)"(?:\^\^<[^>]*>)?|(_:\S+)) \.$')
    for line in triples.splitlines():
        match = pattern.match(line)
        if match:
            subject, predicate, uri, literal, blank = match.groups()
            nodes.setdefault(subject, {})[predicate] = uri or literal or blank
    return nodes


def turtle_facts(path):
    """Per port symbol, from the plug-in's Turtle: its unit, minimum, maximum and default."""
    facts = {}
    for properties in turtle_nodes(path).values():
        symbol = properties.get(LV2 + "symbol")
        if symbol and LV2 + "index" in properties:
            facts[symbol] = {name: properties[LV2 + name] for name in ("minimum", "maximum", "default")
                             if LV2 + name in properties}
            if UNITS + "unit" in properties:
                facts[symbol]["unit"] = short(properties[UNITS + "unit"])
    return facts


def version(uri, manifest):
    """The plug-in's LV2 version in its manifest, minor and micro, and what keeps hosts from showing
    it as a release (none when they do)."""
    properties = turtle_nodes(manifest).get(f"<{uri}>", {})
    minor, micro = (int(properties.get(LV2 + key, "-1")) for key in ("minorVersion", "microVersion"))
    faults = []
    if minor <= 0 or minor % 2:
        faults.append(f"minor version {minor}: hosts take 0 as experimental and an odd one as in development")
    if micro < 0 or micro % 2:
        faults.append(f"micro version {micro}: hosts take an odd one as in development")
    return f"{minor}.{micro}", faults


def number(text):
    return f"{float(text):g}"


def describe(uri, ttl, release):
    plugin, ports = lv2info(uri)
    facts = turtle_facts(ttl)
    lines = [f"plugin {uri}", f"  Version: {release}"]
    for key in sorted(k for k in plugin if k not in LEFT_OUT):
        lines.append(f"  {key}: {', '.join(sorted(short(v) for v in plugin[key]))}")
    for port in ports:
        symbol = port["Symbol"][0]
        lines.append(f"port {port['Index'][0]} {symbol}")
        lines.append(f"  Name: {port['Name'][0]}")
        lines.append(f"  Type: {' '.join(sorted(short(v) for v in port['Type']))}")
        for key in ("Group", "Designation"):
            if key in port:
                lines.append(f"  {key}: {short(port[key][0])}")
        # lv2info gives the range of control ports; the Turtle that of every port.
        ranges = {k.lower(): port[k][0] for k in ("Minimum", "Maximum", "Default") if k in port}
        ranges.update({k: v for k, v in facts[symbol].items() if k != "unit" and k not in ranges})
        if ranges:
            lines.append("  " + ", ".join(f"{k} {number(ranges[k])}" for k in ("minimum", "maximum", "default")
                                          if k in ranges))
        if "unit" in facts[symbol]:
            lines.append(f"  Unit: {facts[symbol]['unit']}")
        if "Properties" in port:
            lines.append(f"  Properties: {' '.join(sorted(short(v) for v in port['Properties']))}")
        if "Scale Points" in port:
            points = sorted(port["Scale Points"], key=lambda p: float(p.split(" ", 1)[0]))
            lines.append("  Scale Points: " + ", ".join(f"{number(p.split(' ', 1)[0])} {p.split(' ', 1)[1]}"
                                                         for p in points))
    return "\n".join(lines) + "\n"


def main():
    bundles, expected_folder = sys.argv[1], sys.argv[2]
    passed = failed = 0
    for name, bundle_name, uri in PLUGINS:
        bundle = os.path.join(bundles, f"{bundle_name}.lv2")
        release, faults = version(uri, os.path.join(bundle, "manifest.ttl"))
        actual = describe(uri, os.path.join(bundle, f"{bundle_name}.ttl"), release)
        with open(os.path.join(expected_folder, f"{name}.txt")) as f:
            expected = f.read()
        if faults:
            print(f"{name}.lv2: a version that hosts do not show as a release:")
            for fault in faults:
                print(f"  {fault}")
            failed += 1
        elif actual == expected:
            print(f"{name}.lv2: described as designed")
            passed += 1
        else:
            print(f"{name}.lv2: described otherwise than designed:")
            sys.stdout.writelines(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                                       f"expected/{name}.txt", "lv2info and sordi"))
            failed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
