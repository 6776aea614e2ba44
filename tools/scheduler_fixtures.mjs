// Plays tables of grade sequences and review histories through the peers'
// packages and writes what they answer, step by step, as JSON fixtures.
// Called by tools/make_scheduler_fixtures from its scratch folder:
//   node scheduler_fixtures.mjs OUT_DIR MADE_BY
import { readFileSync, writeFileSync } from "node:fs";
import { supermemo } from "supermemo";
import { createEmptyCard, fsrs } from "ts-fsrs";

const [outDir, madeBy] = process.argv.slice(2);

function packageVersion(name) {
  const json = readFileSync(`node_modules/${name}/package.json`, "utf8");
  return `${name}@${JSON.parse(json).version}`;
}

// Deterministic pseudo-random numbers so a rerun writes the same file.
function lcg(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 4294967296;
  };
}

function pick(random, choices) {
  return choices[Math.floor(random() * choices.length)];
}

function writeJson(name, value) {
  writeFileSync(`${outDir}/${name}`, JSON.stringify(value, null, 1) + "\n");
}

// ---- SM-2 ----

const sm2Sequences = [
  [5], [4], [3], [2], [1], [0],
  [5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5],
  [4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4],
  [3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3],
  [0, 0, 0, 0, 0],
  [2, 2, 2, 2, 5, 5, 5],
  [5, 5, 5, 5, 5, 5, 0, 5, 5, 5],
  [4, 4, 4, 4, 1, 4, 4, 4, 4],
  [5, 2, 5, 2, 5, 2, 5, 2],
  [3, 0, 3, 0, 3, 0, 3, 3, 3, 3, 3, 3],
  [0, 5, 5, 5, 5, 5, 5, 5],
  [3, 3, 3, 3, 3, 3, 3, 3, 3, 5, 5, 5],
  [1, 1, 1, 3, 3, 3, 3, 3],
  [5, 4, 3, 2, 1, 0],
  [0, 1, 2, 3, 4, 5],
];

function sm2RandomSequences(count) {
  const random = lcg(2);
  const sequences = [];
  for (let i = 0; i < count; i++) {
    const length = 1 + Math.floor(random() * 12);
    sequences.push(Array.from({ length }, () => pick(random, [0, 1, 2, 3, 3, 4, 4, 4, 5, 5])));
  }
  return sequences;
}

function playSm2(grades) {
  let item = { interval: 0, repetition: 0, efactor: 2.5 };
  const steps = grades.map((grade) => {
    item = supermemo(item, grade);
    return { grade, interval: item.interval, repetition: item.repetition, easiness: item.efactor };
  });
  return { grades, steps };
}

writeJson("sm2.json", {
  made_by: `${madeBy} with ${packageVersion("supermemo")}: supermemo(item, grade) from ` +
    "{interval: 0, repetition: 0, efactor: 2.5}; easiness is its efactor",
  sequences: [...sm2Sequences, ...sm2RandomSequences(12)].map(playSm2),
});

// ---- FSRS-6, long-term scheduler ----

const parameterSets = {
  default: { request_retention: 0.9 },
  // Away from the defaults everywhere, a first stability below the 0.1
  // floor, a steeper decay and a short maximum interval.
  custom: {
    w: [0.05, 0.9, 3.2, 12.0, 5.8, 1.1, 2.2, 0.02, 1.5, 0.2, 1.1, 1.9, 0.09, 0.35, 1.9, 0.45,
      2.4, 0.6, 0.1, 0.05, 0.35],
    request_retention: 0.85,
    maximum_interval: 180,
  },
};

function scheduler(props) {
  return fsrs({ ...props, enable_fuzz: false, enable_short_term: false });
}

// A delay is whole days after the previous review, or "due" with an offset
// ("due+3", "due-2") or factor ("due*0.5") applied to the interval given.
function resolveDelay(spec, scheduledDays) {
  if (typeof spec === "number") return spec;
  const match = /^due(?:([+*-])([\d.]+))?$/.exec(spec);
  if (!match) throw new Error(`bad delay ${spec}`);
  const [, op, value] = match;
  if (!op) return scheduledDays;
  if (op === "+") return scheduledDays + Number(value);
  if (op === "-") return Math.max(0, scheduledDays - Number(value));
  return Math.round(scheduledDays * Number(value));
}

const day = 24 * 60 * 60 * 1000;
const start = Date.UTC(2025, 0, 1, 12);

function playFsrs(parameters, reviews) {
  const f = scheduler(parameterSets[parameters]);
  let card = createEmptyCard(new Date(start));
  let now = start;
  const steps = reviews.map(([delay, rating], index) => {
    const days = index === 0 ? 0 : resolveDelay(delay, card.scheduled_days);
    now += days * day;
    const retrievability = index === 0 ? null : f.forgetting_curve(days, card.stability);
    const { card: next, log } = f.next(card, new Date(now), rating);
    if (index > 0 && log.elapsed_days !== days) throw new Error("elapsed days differ");
    card = next;
    return {
      days,
      rating,
      retrievability,
      stability: card.stability,
      difficulty: card.difficulty,
      scheduled_days: card.scheduled_days,
      reps: card.reps,
      lapses: card.lapses,
    };
  });
  return { parameters, steps };
}

const due = (rating, count) => Array.from({ length: count }, () => ["due", rating]);

const fsrsHistories = [
  ["default", [[0, 1]]],
  ["default", [[0, 2]]],
  ["default", [[0, 3]]],
  ["default", [[0, 4]]],
  ["default", [[0, 1], ...due(3, 8)]],
  ["default", [[0, 2], ...due(2, 8)]],
  ["default", [[0, 3], ...due(3, 10)]],
  // Stability reaches its ceiling; easy then goes past the maximum interval.
  ["default", [[0, 4], ...due(4, 9)]],
  ["default", [[0, 3], ...due(3, 4), ["due", 1], ...due(3, 4), ["due", 1], ["due", 1], ...due(3, 3)]],
  ["default", [[0, 3], ["due", 3], ["due", 3], ["due*0.3", 3], ["due*0.5", 4], ["due-1", 2]]],
  ["default", [[0, 3], ["due", 3], ["due*3", 3], ["due*10", 3], ["due*4", 1], ["due", 3]]],
  ["default", [[0, 3], [400, 3], [1000, 1], [2000, 2], [3000, 4]]],
  // Same day: retrievability 1, a recall keeps the stability.
  ["default", [[0, 3], [0, 3], [0, 1], [0, 4], [0, 2], ["due", 3], [0, 1], ["due", 3]]],
  ["default", [[0, 1], [0, 1], [1, 1], [1, 1], [1, 2], [1, 1], ...due(3, 4)]],
  ["default", [[0, 4], ["due", 2], ["due", 2], ["due", 1], ["due+5", 4], ["due", 4]]],
  ["custom", [[0, 1], ...due(3, 6)]],
  ["custom", [[0, 2], ["due", 2], ["due*2", 3], ["due", 1], ["due", 4]]],
  ["custom", [[0, 4], ...due(4, 6), ["due", 1], ["due", 3]]],
  ["custom", [[0, 3], [0, 3], [0, 1], ["due*0.5", 3], [500, 3], [30, 2]]],
];

function fsrsRandomHistories(count) {
  const random = lcg(6);
  const histories = [];
  for (let i = 0; i < count; i++) {
    const length = 2 + Math.floor(random() * 11);
    const reviews = [[0, pick(random, [1, 2, 3, 4])]];
    for (let k = 1; k < length; k++) {
      const delay = pick(random, ["due", "due", "due", "due*0.5", "due*2", "due+1", 0, 1, 60]);
      reviews.push([delay, pick(random, [1, 2, 3, 3, 3, 3, 4])]);
    }
    histories.push([i % 3 === 2 ? "custom" : "default", reviews]);
  }
  return histories;
}

// Weights out of the package's bounds, as it clips them on construction.
const clippedWeights = [
  [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
  [200, 200, 200, 200, 20, 9, 9, 2, 9, 2, 9, 9, 2, 2, 9, 2, 9, 9, 9, 2, 2],
  [-1, 0.5, 2, 101, 0.5, 0.0001, 5, 0.8, -2, 0.9, 4, 6, 0.3, 1, 5, 1.5, 0.5, 3, -1, -0.5, 0.05],
].map((w) => ({ input: w, clipped: [...scheduler({ w }).parameters.w] }));

function describeParameters(props) {
  const f = scheduler(props);
  const { w, request_retention, maximum_interval } = f.parameters;
  return { w: [...w], desired_retention: request_retention, maximum_interval };
}

writeJson("fsrs6.json", {
  made_by: `${madeBy} with ${packageVersion("ts-fsrs")}: fsrs({...parameters, enable_fuzz: ` +
    "false, enable_short_term: false}).next(card, now, rating) from createEmptyCard, one " +
    "review per listed step, `days` whole days after the previous one at 12:00 UTC; " +
    "retrievability is forgetting_curve(days, previous stability)",
  parameters: Object.fromEntries(
    Object.entries(parameterSets).map(([name, props]) => [name, describeParameters(props)])),
  clipping: clippedWeights,
  histories: [...fsrsHistories, ...fsrsRandomHistories(14)].map(([parameters, reviews]) =>
    playFsrs(parameters, reviews)),
});
