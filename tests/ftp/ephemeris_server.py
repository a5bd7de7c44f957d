#!/usr/bin/python3
"""A predicted-ephemeris FTP server on 127.0.0.1 for tests, the bench and trying AGPS by hand.

The top folder lists incoming, ephemeris and pub; ephemeris holds Ephemeris01.log ...
Ephemeris42.log, cut from an ephemeris file that orbilux-sim writes (--source). The user is
"norvane"; its password is "velkora" unless --password says otherwise.

Usage: ephemeris_server.py --source FILE [--port N] [--root DIR] [options]
Prints "PORT n" on its first line once it listens (--port 0, the default, takes a free port).
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time

try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import ThreadedFTPServer
except ImportError:
    sys.stderr.write("ephemeris_server.py: pyftpdlib is missing (apt-get install python3-pyftpdlib)\n")
    sys.exit(77)

RECORD = 86
RECORDS_PER_SET = 32
TOP_ORDER = ["incoming", "ephemeris", "pub"]


def non_empty_records(source):
    """The records of `source` with at most 60 zero data bytes (the ones a receiver is sent)."""
    with open(source, "rb") as handle:
        data = handle.read()
    if len(data) not in (RECORD, RECORD * RECORDS_PER_SET):
        sys.exit("ephemeris_server.py: %s is not an ephemeris file (86 or 2752 bytes)" % source)
    records = [data[i:i + RECORD] for i in range(0, len(data), RECORD)]
    return data, [r for r in records if r[2:].count(0) <= 60]


def build_tree(root, args):
    data, records = non_empty_records(args.source)
    if not records:
        sys.exit("ephemeris_server.py: %s holds no non-empty record" % args.source)
    for folder in ("incoming", "pub"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    if args.no_ephemeris:
        return
    folder = os.path.join(root, "ephemeris")
    os.makedirs(folder, exist_ok=True)
    for number in range(1, args.files + 1):
        if args.records == 1:
            content = records[(number - 1) % len(records)]
        else:
            content = data
        if number == args.short_file:
            content = (content + bytes(RECORD + 1))[:RECORD + 1]
        with open(os.path.join(folder, "Ephemeris%02d.log" % number), "wb") as handle:
            handle.write(content)
    for name in args.extra:
        # "\x1b" and the like in a name are written as escapes on the command line.
        real = name.encode("latin-1").decode("unicode_escape")
        with open(os.path.join(folder, real), "wb") as handle:
            handle.write(records[0])
    if args.large:
        with open(os.path.join(folder, args.large), "wb") as handle:
            handle.write(bytes((1 << 20) + 1))


class EphemerisHandler(FTPHandler):
    stall = False
    reverse = False
    delay = 0.0

    def ftp_NLST(self, path):
        # The listing in the order the options ask for, so clients cannot lean on its order.
        try:
            listing = sorted(self.run_as_current_user(self.fs.listdir, path))
        except OSError as err:
            self.respond("550 %s." % err.strerror)
            return None
        if self.reverse:
            listing.reverse()
        if set(listing) == set(TOP_ORDER):
            # The top folder as the maker's server lists it: not in name order.
            listing = TOP_ORDER
        data = "".join(name + "\r\n" for name in listing)
        self.push_dtp_data(data.encode("utf8", "surrogateescape"), cmd="NLST")
        return path

    def ftp_RETR(self, file):
        if self.stall:
            # Announce the transfer and send nothing: a server that hangs mid-download.
            self.respond("150 File status okay. About to open data connection.")
            return None
        if self.delay:
            # A slow server: each download waits first (this connection's thread only).
            time.sleep(self.delay)
        return FTPHandler.ftp_RETR(self, file)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True, help="an ephemeris file from orbilux-sim")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--root", help="folder to serve (made and filled; default: a temporary one)")
    parser.add_argument("--password", default="velkora")
    parser.add_argument("--files", type=int, default=42, help="how many files (41 for a short set)")
    parser.add_argument("--records", type=int, choices=(1, 32), default=1,
                        help="records per file: 1 (86 bytes, cycling through the source's "
                             "non-empty records) or 32 (the whole source)")
    parser.add_argument("--no-ephemeris", action="store_true", help="no ephemeris folder")
    parser.add_argument("--short-file", type=int, default=0, metavar="N",
                        help="file N is 87 bytes long")
    parser.add_argument("--extra", action="append", default=[], metavar="NAME",
                        help="one more file in the ephemeris folder (Python escapes allowed)")
    parser.add_argument("--large", metavar="NAME", help="one more file, of 1 MiB + 1 byte")
    parser.add_argument("--stall", action="store_true", help="downloads start and never send")
    parser.add_argument("--delay", type=float, default=0.0, metavar="SECONDS",
                        help="each download starts this much later")
    parser.add_argument("--reverse", action="store_true", help="listings in reverse name order")
    args = parser.parse_args()

    root = args.root or tempfile.mkdtemp(prefix="orbilux-ftp-")
    build_tree(root, args)

    authorizer = DummyAuthorizer()
    authorizer.add_user("norvane", args.password, root, perm="elr")
    handler = EphemerisHandler
    handler.authorizer = authorizer
    handler.stall = args.stall
    handler.reverse = args.reverse
    handler.delay = args.delay
    handler.passive_ports = None
    handler.auth_failed_timeout = 0.1
    handler.banner = "Orbilux test ephemeris server"
    server = ThreadedFTPServer(("127.0.0.1", args.port), handler)
    server.max_cons = 16
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("PORT %d" % server.address[1], flush=True)
    try:
        server.serve_forever(handle_exit=True)
    finally:
        server.close_all()
        if not args.root:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
