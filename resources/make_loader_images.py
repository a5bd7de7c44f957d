#!/usr/bin/env python3
"""Writes the six stand-in flash loader images into resources/loader/.

The real flash loader is a receiver-side program that comes with the receiver; it cannot be
made here. These stand-ins have its layout exactly, so the upload, the simulated receiver and
the tests see the same record count, addresses and sizes:

  - an S0 record (address 0) carrying the file name,
  - 296 S3 records of 16 data bytes each (the last one 12) at 0x50000000..0x5000127B,
  - an S7 record with the start address 0x50000000,
  - CR LF line ends and valid S-record checksums.

The six differ only in the byte at 0x500000BF, which holds the baud index the loader runs at.
Every other data byte is a fixed pattern of ours: a short ASCII note saying what the file is,
then a counter sequence. It is not a program; a receiver given it would not start a loader.

Run it from anywhere: python3 resources/make_loader_images.py
"""

import pathlib

BASE_ADDRESS = 0x50000000
DATA_SIZE = 4732  # 295 records of 16 bytes and one of 12
RECORD_DATA = 16
RATE_BYTE_OFFSET = 0xBF

# (file name, baud index of the rate the loader runs at)
IMAGES = [
    ("flash9600.srec", 1),
    ("flash19200.srec", 2),
    ("flash38400.srec", 3),
    ("flash57600.srec", 4),
    ("flash115200.srec", 5),
    ("flash4800.srec", 0),
]

NOTE = b"ORBILUX STAND-IN FLASH LOADER IMAGE. NOT A PROGRAM. USE THE LOADER THAT CAME WITH THE RECEIVER. "


def record(kind: str, address: int, address_bytes: int, data: bytes) -> str:
    """One S-record line without its line end."""
    field = address.to_bytes(address_bytes, "big") + data
    count = len(field) + 1
    checksum = (~(count + sum(field))) & 0xFF
    return f"{kind}{count:02X}{field.hex().upper()}{checksum:02X}"


def program_bytes(baud_index: int) -> bytes:
    data = bytearray(NOTE)
    counter = 0
    while len(data) < DATA_SIZE:
        data.append((counter * 7 + 0x31) & 0xFF)
        counter += 1
    data[RATE_BYTE_OFFSET] = baud_index
    return bytes(data[:DATA_SIZE])


def image_text(name: str, baud_index: int) -> str:
    lines = [record("S0", 0, 2, name.encode("ascii"))]
    data = program_bytes(baud_index)
    for offset in range(0, DATA_SIZE, RECORD_DATA):
        lines.append(record("S3", BASE_ADDRESS + offset, 4, data[offset:offset + RECORD_DATA]))
    lines.append(record("S7", BASE_ADDRESS, 4, b""))
    return "".join(line + "\r\n" for line in lines)


def main() -> None:
    folder = pathlib.Path(__file__).resolve().parent / "loader"
    folder.mkdir(exist_ok=True)
    for name, baud_index in IMAGES:
        text = image_text(name, baud_index)
        (folder / name).write_bytes(text.encode("ascii"))
        print(f"{name}: {len(text)} bytes, {text.count(chr(10))} lines")


if __name__ == "__main__":
    main()
