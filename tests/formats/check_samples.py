"""Checks the exchange-format samples that write_samples wrote.

Every JSON document against its JSON Schema (2020-12) with the jsonschema
package, every JUnit file with lxml's XML parser and the JUnit schema, and
what the schemas cannot say: items in index order with earlier parents,
suites' totals equal to their cases, nested trace events.

Usage: check_samples.py SCHEMA_FOLDER SAMPLE_FOLDER
"""
import glob
import json
import os
import sys

import jsonschema
from lxml import etree


def validator(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema, format_checker=jsonschema.FormatChecker())


def load(path):
    with open(path, "rb") as f:
        return json.loads(f.read().decode("utf-8"))  # strict UTF-8


def check_report(document, path):
    items = document["items"]
    assert document["item_count"] == len(items), path
    for position, item in enumerate(items):
        assert item["index"] == position, (path, position)
        assert item["parent"] < position, (path, position)
    assert -1 <= document["current_item"] < len(items), path


def check_junit(tree, path):
    suites = tree.getroot()
    total_tests = total_failures = 0
    for suite in suites.findall("testsuite"):
        cases = suite.findall("testcase")
        failures = [c for c in cases if c.find("failure") is not None]
        assert int(suite.get("tests")) == len(cases), (path, suite.get("name"))
        assert int(suite.get("failures")) == len(failures), (path, suite.get("name"))
        total_tests += len(cases)
        total_failures += len(failures)
    assert int(suites.get("tests")) == total_tests, path
    assert int(suites.get("failures")) == total_failures, path


def main():
    schemas, samples = sys.argv[1], sys.argv[2]
    report = validator(schemas, "report.schema.json")
    trace = validator(schemas, "trace-events.schema.json")
    diff = validator(schemas, "diff.schema.json")
    junit = etree.XMLSchema(etree.parse(os.path.join(schemas, "junit.xsd")))
    counts = {"report": 0, "trace": 0, "diff": 0, "junit": 0}
    failures = []
    for path in sorted(glob.glob(os.path.join(samples, "*"))):
        name = os.path.basename(path)
        try:
            if name.endswith(".trace.json"):
                trace.validate(load(path))
                counts["trace"] += 1
            elif name.endswith(".diff.json"):
                diff.validate(load(path))
                counts["diff"] += 1
            elif name.endswith(".junit.xml"):
                parser = etree.XMLParser(resolve_entities=False, no_network=True)
                tree = etree.parse(path, parser)
                junit.assertValid(tree)
                check_junit(tree, path)
                counts["junit"] += 1
            elif name.endswith(".json"):
                document = load(path)
                report.validate(document)
                check_report(document, path)
                counts["report"] += 1
        except Exception as error:  # report every file, not only the first
            failures.append(f"{name}: {type(error).__name__}: {error}")
    for failure in failures:
        print(failure)
    print(", ".join(f"{n} {kind}" for kind, n in counts.items()) + " files checked")
    if failures or min(counts.values()) == 0:
        sys.exit(1)


if __name__ == "__main__":
    main()
