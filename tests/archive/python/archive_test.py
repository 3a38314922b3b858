"""runjournal.archive against a fleet of journals: pushes, a push again, the
queries' answers as rj archive gives them, and the errors.
    archive_test.py FLEET_JOURNALS RJ"""
import json
import sqlite3
import subprocess
import sys
import tempfile
import unittest
from datetime import datetime, timezone
from pathlib import Path

from runjournal.archive import Archive, ArchiveError

FLEET, RJ = sys.argv[1], sys.argv[2]


class ArchiveTest(unittest.TestCase):
    def setUp(self) -> None:
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.root = Path(self.dir.name)
        subprocess.run([FLEET, str(self.root / "fleet"), "15", "300", "5"], check=True)
        self.db = self.root / "runs.db"

    def test_pushes_and_answers_as_rj_archive_does(self) -> None:
        with Archive(self.db) as archive:
            for host in sorted((self.root / "fleet").iterdir()):
                journals = sorted(host.glob("*.rjl"))
                self.assertEqual(archive.add(journals, host=host.name), (len(journals), 0, 0))
            again = archive.add(sorted((self.root / "fleet" / "host-a").glob("*.rjl")),
                                host="host-a")
            self.assertEqual((again.added, again.failed), (0, 0))
            self.assertEqual(len(archive.runs(limit=100)), 15)
            since = datetime(2025, 12, 19, tzinfo=timezone.utc)
            for name in ("runs", "failing", "warnings", "slow", "trend"):
                rows = archive.query(name, since=since, host="host-b", limit=50)
                cli = subprocess.run(
                    [RJ, "archive", name, "--archive", str(self.db), "--json", "--limit", "50",
                     "--host", "host-b", "--since", "2025-12-19"],
                    check=True, capture_output=True).stdout
                self.assertEqual(rows, json.loads(cli), name)
            for key in ("points", "scale", "no-such-field"):
                rows = archive.fields(key, since=since, host="host-b", limit=50)
                cli = subprocess.run(
                    [RJ, "archive", "fields", key, "--archive", str(self.db), "--json", "--limit",
                     "50", "--host", "host-b", "--since", "2025-12-19"],
                    check=True, capture_output=True).stdout
                self.assertEqual(rows, json.loads(cli), key)
            self.assertTrue(archive.fields("points"))
            self.assertEqual(archive.failing()[0]["message"], "Outline not closed")

    def test_errors_say_what_is_wrong(self) -> None:
        bad = self.root / "bad.rjl"
        bad.write_bytes(b"no journal here")
        with Archive(self.db) as archive:
            with self.assertRaisesRegex(ArchiveError, "bad.rjl"):
                archive.add([bad])
            with self.assertRaises(ValueError):
                archive.query("nonsense")
            with self.assertRaises(ValueError):
                archive.fields("points", limit=0)
        with self.assertRaisesRegex(ArchiveError, "127.0.0.1:1"):
            Archive("clickhouse://127.0.0.1:1/rj")
        with self.assertRaisesRegex(ValueError, "closed"):
            archive.runs()

    def test_an_archive_of_the_older_schema_is_upgraded_when_opened(self) -> None:
        for host in sorted((self.root / "fleet").iterdir()):
            subprocess.run([RJ, "archive", "add", "-q", "--archive", str(self.db), "--host",
                            host.name, *map(str, sorted(host.glob("*.rjl")))], check=True)
        # The same rows in the schema before run_objects and runs.object_count.
        old = self.root / "old.db"
        with sqlite3.connect(old) as db:
            db.execute("ATTACH ? AS fresh", (str(self.db),))
            for (name, sql) in db.execute("SELECT name, sql FROM fresh.sqlite_schema "
                                         "WHERE type = 'table'").fetchall():
                if name == "run_objects":
                    continue
                db.execute(sql.replace("    object_count INTEGER NOT NULL,\n", ""))
                columns = [row[1] for row in db.execute(f"PRAGMA table_info({name})")]
                db.execute(f"INSERT INTO {name} SELECT {', '.join(columns)} FROM fresh.{name}")
        db.close()
        query = subprocess.run([RJ, "archive", "runs", "--archive", str(old)],
                               capture_output=True, text=True)
        self.assertNotEqual(query.returncode, 0)
        self.assertIn("made by an older rj", query.stderr)

        def answers(address: Path) -> list[object]:
            with Archive(address) as archive:
                return [archive.query(name, limit=1000)
                        for name in ("runs", "failing", "warnings", "slow", "trend")] + \
                       [archive.fields(key, limit=1000) for key in ("points", "scale")]
        fresh = answers(self.db)
        self.assertTrue(all(fresh))
        self.assertEqual(answers(old), fresh)
        with sqlite3.connect(old) as db:
            db.execute("PRAGMA user_version = 99")
        db.close()
        with self.assertRaisesRegex(ArchiveError, "made by a newer rj"):
            Archive(old)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
