// Decodes `rj otlp` output with the OpenTelemetry protocol's own protobuf
// definitions: every line must be an ExportTraceServiceRequest or an
// ExportLogsServiceRequest in OTLP/JSON that survives encoding to protobuf
// and decoding back unchanged (so no member is misspelt or of the wrong
// kind), and whose spans and log records hang together (one trace, parents that exist, ordered times, severities).
//
// Usage: node decode.js NODE_MODULES_FOLDER FILE...
'use strict';
const assert = require('assert');
const fs = require('fs');
const { createRequire } = require('module');
const path = require('path');

const load = createRequire(path.join(path.resolve(process.argv[2]), 'noop.js'));
const root = load('@opentelemetry/otlp-transformer/build/src/generated/root');
const TraceRequest = root.opentelemetry.proto.collector.trace.v1.ExportTraceServiceRequest;
const LogsRequest = root.opentelemetry.proto.collector.logs.v1.ExportLogsServiceRequest;

const ID_FIELDS = new Set(['traceId', 'spanId', 'parentSpanId']);
const SEVERITIES = { INFO: 9, WARNING: 13, FATAL: 17 };

// OTLP/JSON writes trace and span ids as hexadecimal, protobuf's JSON
// mapping as base64: convert between them, checking the hex form.
function mapIds(value, convert) {
  if (Array.isArray(value)) return value.map((v) => mapIds(v, convert));
  if (value === null || typeof value !== 'object') return value;
  const out = {};
  for (const [key, v] of Object.entries(value)) out[key] = ID_FIELDS.has(key) ? convert(key, v) : mapIds(v, convert);
  return out;
}
function hexToBase64(key, hex) {
  const length = key === 'traceId' ? 32 : 16;
  assert.match(hex, new RegExp(`^[0-9a-f]{${length}}$`), `${key} ${hex}`);
  assert.doesNotMatch(hex, /^0+$/, `${key} is all zero`);
  return Buffer.from(hex, 'hex').toString('base64');
}
function base64ToHex(key, base64) {
  return Buffer.from(base64, 'base64').toString('hex');
}

function decodeLine(type, document) {
  // fromObject takes protobuf's JSON mapping (64-bit integers as strings);
  // whatever it drops or bends shows in the comparison after the round trip.
  const wire = mapIds(document, hexToBase64);
  const bytes = type.encode(type.fromObject(wire)).finish();
  const back = type.toObject(type.decode(bytes), { longs: String, enums: Number, bytes: String });
  assert.deepStrictEqual(mapIds(back, base64ToHex), document);
}

function checkFile(file) {
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  assert.strictEqual(lines.pop(), '', 'the file ends with a newline');
  const spans = new Map();
  const parents = [];
  const records = [];
  let traceId = null;
  let sawLogs = false;
  for (const [number, line] of lines.entries()) {
    const where = `${file}:${number + 1}`;
    const document = JSON.parse(line);
    const keys = Object.keys(document);
    assert.strictEqual(keys.length, 1, where);
    if (keys[0] === 'resourceSpans') {
      assert.ok(!sawLogs, `${where}: spans come before log records`);
      decodeLine(TraceRequest, document);
      for (const resource of document.resourceSpans)
        for (const scope of resource.scopeSpans)
          for (const span of scope.spans) {
            traceId = traceId ?? span.traceId;
            assert.strictEqual(span.traceId, traceId, `${where}: one trace`);
            assert.ok(!spans.has(span.spanId), `${where}: span id ${span.spanId} twice`);
            assert.ok(BigInt(span.startTimeUnixNano) <= BigInt(span.endTimeUnixNano), `${where}: times`);
            spans.set(span.spanId, span);
            if (span.parentSpanId !== undefined) parents.push([where, span.parentSpanId]);
          }
    } else if (keys[0] === 'resourceLogs') {
      sawLogs = true;
      decodeLine(LogsRequest, document);
      for (const resource of document.resourceLogs)
        for (const scope of resource.scopeLogs)
          for (const record of scope.logRecords) records.push([where, record]);
    } else {
      assert.fail(`${where}: neither spans nor log records`);
    }
  }
  for (const [where, parent] of parents) assert.ok(spans.has(parent), `${where}: parent span ${parent} is missing`);
  const roots = [...spans.values()].filter((span) => span.parentSpanId === undefined);
  assert.strictEqual(roots.length, 1, `${file}: one root span`);
  let events = 0;
  for (const span of spans.values()) events += (span.events ?? []).length;
  assert.strictEqual(events, records.length, `${file}: one log record per span event`);
  for (const [where, record] of records) {
    assert.strictEqual(record.traceId, traceId, where);
    assert.ok(spans.has(record.spanId), `${where}: log record of a missing span`);
    if (record.severityText in SEVERITIES) assert.strictEqual(record.severityNumber, SEVERITIES[record.severityText], where);
    else assert.strictEqual(record.severityNumber, undefined, where);
  }
  return [spans.size, records.length];
}

let files = 0, spanCount = 0, recordCount = 0;
for (const file of process.argv.slice(3)) {
  const [s, r] = checkFile(file);
  files += 1;
  spanCount += s;
  recordCount += r;
}
assert.ok(files > 0, 'no files given');
console.log(`${files} files decoded: ${spanCount} spans, ${recordCount} log records`);
