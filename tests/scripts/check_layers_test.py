#!/usr/bin/env python3
"""The layer check finds each kind of wrong include and lets the right ones pass."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The script under test is imported from its own folder, leaving no cache behind.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, os.pardir, os.pardir, "scripts"))
import check_layers  # noqa: E402

# (file, include line, the words of the broken rule or None when the include is fine)
CASES = [
    ("src/link/a.cpp", '#include "link/frame.h"', None),
    ("src/link/a.cpp", "#include <vector>", None),
    ("src/link/a.cpp", "#include <sys/ioctl.h>", None),
    ("src/link/a.cpp", "#include <QString>", "Qt headers"),
    ("src/nmea/a.cpp", "#include <QtCore/QObject>", "Qt headers"),
    ("sim/a.cpp", "#  include <qglobal.h>", "Qt headers"),
    ("src/cli/a.cpp", "#include <QCoreApplication>", "Qt headers"),
    ("src/ui/a.cpp", "#include <QWidget>", None),
    ("src/link/a.cpp", '#include "nmea/live_status.h"', "src/link includes only"),
    ("src/link/a.cpp", '#include "firmware/srecord.h"', "src/link includes only"),
    ("src/link/a.cpp", '#include "../tools/kml.h"', "src/link includes only"),
    ("src/nmea/a.cpp", '#include "protocol/message_ids.h"', "src/nmea includes only"),
    ("src/protocol/a.cpp", '#include "link/frame.h"', None),
    ("src/protocol/a.cpp", '#include "datalog/log.h"', "src/protocol includes only"),
    ("src/firmware/a.cpp", '#include "protocol/message_ids.h"', None),
    ("src/ephemeris/a.cpp", '#include "firmware/srecord.h"', "src/ephemeris includes only"),
    ("src/tools/a.cpp", '#include "datalog/log.h"', "src/tools includes only"),
    ("src/datalog/a.cpp", '#include "tools/kml.h"', None),
    ("src/firmware/a.cpp", '#include "sim/loader_mode.h"', "the core does not include sim/"),
    ("src/tools/a.cpp", '#include "ui/gps_view.h"', "nothing outside src/ui includes ui/"),
    ("src/cli/a.cpp", '#include "ui/gps_view.h"', "nothing outside src/ui includes ui/"),
    ("sim/a.cpp", '#include "ui/gps_view.h"', "nothing outside src/ui includes ui/"),
    ("sim/a.cpp", '#include "cli/cli.h"', "do not include cli/"),
    ("src/datalog/a.cpp", '#include "cli/cli.h"', "do not include cli/"),
    ("sim/a.cpp", '#include "firmware/srecord.h"', None),
    ("src/ui/a.cpp", '#include "sim/sim_receiver.h"', None),
    ("src/ui/a.cpp", '#include "ui/view_page.h"', None),
]


class CheckLayersTest(unittest.TestCase):
    def run_case(self, source, line):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "src", "link"))
            for name in ("tools/kml.h", "link/frame.h"):
                os.makedirs(os.path.join(root, "src", os.path.dirname(name)), exist_ok=True)
                open(os.path.join(root, "src", name), "w").close()
            path = os.path.join(root, source)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as text:
                text.write("// a file\n" + line + "\n")
            return check_layers.check(root)

    def test_each_rule(self):
        for source, line, rule in CASES:
            with self.subTest(source=source, line=line):
                problems, notes, count = self.run_case(source, line)
                self.assertGreaterEqual(count, 1)
                self.assertEqual(notes, [])
                if rule is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith(f"{source}:2: "), problems[0])
                    self.assertIn(rule, problems[0])

    def test_known_exception_is_a_note(self):
        key = ("src/link/a.cpp", "nmea/live_status.h")
        check_layers.KNOWN_EXCEPTIONS[key] = "moves with the next issue"
        try:
            problems, notes, _ = self.run_case(key[0], '#include "nmea/live_status.h"')
        finally:
            del check_layers.KNOWN_EXCEPTIONS[key]
        self.assertEqual(problems, [])
        self.assertEqual(len(notes), 1)
        self.assertIn("moves with the next issue", notes[0])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
