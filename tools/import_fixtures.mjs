// Builds small packages with the peer's exporter: nested decks, card HTML,
// media and Polish letters. Called by tools/make_import_fixtures from its
// scratch folder:
//   node import_fixtures.mjs OUT_DIR
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const makePackage = require("anki-apkg-export").default;
const [outDir] = process.argv.slice(2);

// A 1x1 PNG and a few bytes standing for a recording.
const picture = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==",
  "base64");
const recording = Buffer.from("ID3 not really a recording, but bytes to copy\n");

async function write(name, deck, cards, media = []) {
  const apkg = makePackage(deck);
  for (const [file, bytes] of media) apkg.addMedia(file, bytes);
  for (const [front, back, tags] of cards) apkg.addCard(front, back, { tags });
  writeFileSync(`${outDir}/${name}`, await apkg.save());
}

await write(
  "polish_nouns.apkg",
  "Języki::Polski::Rzeczowniki",
  [
    ["<b>żółw</b>", "turtle<br>a slow reptile", ["zwierzęta"]],
    ["<div>źdźbło</div>", "<i>a blade</i>&nbsp;of grass", []],
    ["kot <img src=\"kot.png\">", "cat [sound:kot.mp3]", ["zwierzęta"]],
    ["<span style=\"color:red\">gęś</span>", "goose &ndash; <u>bird</u>", []],
    ["Łódź<script>alert(1)</script>", "boat &amp; city &#261;&#x105;", []],
  ],
  [["kot.png", picture], ["kot.mp3", recording]],
);

await write("arithmetic.apkg", "Arithmetic", [
  ["2 + 2", "4", []],
  ["<p>7 &times; 8</p>", "<s>54</s> 56", []],
]);
