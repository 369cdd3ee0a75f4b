"""Writes a long 16-bit WAVE file of at least the given size by repeating the data of a shorter
one, much faster than synthesising it: python3 long_wave.py SOURCE.wav TARGET.wav BYTES"""
import struct
import sys
import wave


def main(source, target, size):
    with wave.open(source, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        data = w.readframes(w.getnframes())
    repeats = -(-size // len(data))
    body = len(data) * repeats
    header = b"RIFF" + struct.pack("<I", 36 + body) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * channels * width,
                                    channels * width, 8 * width)
    header += b"data" + struct.pack("<I", body)
    with open(target, "wb") as f:
        f.write(header)
        for _ in range(repeats):
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
