"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { formatSize } = require("../app.js");

const KiB = 1024;
const MiB = 1024 * KiB;
const GiB = 1024 * MiB;
const TiB = 1024 * GiB;

const cases = [
  [0, "0 B"],
  [512, "512 B"],
  [1023, "1023 B"],
  [1024, "1 KB"],
  [1536, "2 KB"],
  [10240, "10 KB"],
  [1023 * KiB, "1023 KB"],
  [MiB, "1.0 MB"],
  [3670016, "3.5 MB"],
  [10422845, "9.9 MB"],
  [10 * MiB, "10 MB"],
  [44040192, "42 MB"],
  [1.25 * GiB, "1.3 GB"],
  [12 * GiB, "12 GB"],
  [1023 * GiB, "1023 GB"],
  [5 * TiB, "5120 GB"],
];

for (const [bytes, expected] of cases) {
  test(`${bytes} bytes print as ${expected}`, () => {
    assert.equal(formatSize(bytes), expected);
  });
}
