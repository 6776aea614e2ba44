/*
 * Runs each simulation job in a forked child that writes its run_result as JSON into a temporary
 * file, and the parent rebuilds the result once the child has exited. to_json and from_json have
 * to agree field by field: days are [reviews, recalled] pairs, and the after-lapse and engine
 * figures are positional arrays. run_in_parallel keeps up to `workers` children alive and reaps
 * whichever ends first. After the first failure it starts no new child but still waits for those
 * already running.
 */
#include "sim/parallel_runs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace mnemara::sim {
namespace {

using nlohmann::json;

json to_json(const run_result& run) {
  json days = json::array();
  // Each day is a two-element array, which from_json reads back by positions 0 and 1.
  for (const day_figures& day : run.days) days.push_back({day.reviews, day.recalled});
  json all = {
      {"scheduler", run.scheduler},
      {"learner", static_cast<int>(run.learner)},
      {"soft_limit", run.soft_limit},
      {"learners", run.learners},
      {"days", days},
      {"learner_day_reviews", run.learner_day_reviews},
      {"knowledge", run.knowledge},
      {"same_day_reviews", run.same_day_reviews},
      {"relearning_answers", run.relearning_answers},
      {"days_cut_short", run.days_cut_short},
      {"grades", run.grades},
      {"after_lapse", {run.after_lapse_reviews, run.after_lapse_recalled, run.after_lapse_days}}};
  // engine is written only when present, and from_json checks for the key to leave the optional
  // empty otherwise.
  if (run.engine) {
    all["engine"] = {run.engine->test_error, run.engine->threshold, run.engine->user_cases};
  }
  return all;
}

run_result from_json(const json& all) {
  run_result run;
  run.scheduler = all.at("scheduler").get<std::string>();
  // The learner model travels as the enum's integer and is cast back.
  run.learner = static_cast<learner_model>(all.at("learner").get<int>());
  run.soft_limit = all.at("soft_limit").get<std::uint32_t>();
  run.learners = all.at("learners").get<int>();
  for (const json& day : all.at("days")) run.days.push_back({day.at(0), day.at(1)});
  run.learner_day_reviews = all.at("learner_day_reviews").get<std::vector<long>>();
  run.knowledge = all.at("knowledge").get<double>();
  run.same_day_reviews = all.at("same_day_reviews").get<long>();
  run.relearning_answers = all.at("relearning_answers").get<long>();
  run.days_cut_short = all.at("days_cut_short").get<long>();
  run.grades = all.at("grades").get<std::array<long, grade_count>>();
  const json& lapse = all.at("after_lapse");
  run.after_lapse_reviews = lapse.at(0).get<long>();
  run.after_lapse_recalled = lapse.at(1).get<long>();
  run.after_lapse_days = lapse.at(2).get<long>();
  if (all.contains("engine")) {
    const json& e = all.at("engine");
    run.engine =
        engine_figures{e.at(0).get<float>(), e.at(1).get<float>(), e.at(2).get<std::uint32_t>()};
  }
  return run;
}

// A run in a process of its own, writing its result into a file of its own
// (an unnamed temporary both processes share), read once the process ended.
struct child {
  std::size_t job = 0;
  std::FILE* result = nullptr;
};

// The child never returns. It runs the job, writes the JSON and leaves through _exit, with status
// 0 only if every byte was written and flushed. _exit skips atexit handlers and the stdio buffers
// copied from the parent.
std::optional<pid_t> start(const simulation_job& job, std::FILE* result) {
  const pid_t pid = ::fork();
  // In the parent a negative pid means the fork failed.
  if (pid != 0) return pid < 0 ? std::nullopt : std::optional<pid_t>(pid);
  const std::string bytes = to_json(job()).dump();
  const bool sent = std::fwrite(bytes.data(), 1, bytes.size(), result) == bytes.size() &&
                    std::fflush(result) == 0;
  ::_exit(sent ? 0 : 1);
}

std::optional<run_result> read_result(std::FILE* result) {
  // After a fork the file offset is shared, so once the child has written, the offset sits at the
  // end. Reading therefore has to start with a rewind.
  std::rewind(result);
  std::string bytes;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, result)) > 0;)
    bytes.append(buffer, n);
  try {
    return from_json(json::parse(bytes));
  } catch (const json::exception&) {
    return std::nullopt;  // cut short or not a result
  }
}

}  // namespace

std::optional<std::vector<run_result>> run_in_parallel(const std::vector<simulation_job>& jobs,
                                                       int workers) {
  std::vector<std::optional<run_result>> results(jobs.size());
  std::map<pid_t, child> running;
  bool failed = false;
  // The loop runs while jobs remain or children are running, so after a failure it still reaps
  // every child it started before giving up.
  for (std::size_t next = 0; next < jobs.size() || !running.empty();) {
    while (!failed && next < jobs.size() &&
           static_cast<int>(running.size()) < std::max(workers, 1)) {
      std::FILE* result = std::tmpfile();
      const std::optional<pid_t> pid = result ? start(jobs[next], result) : std::nullopt;
      if (!pid) {
        if (result) std::fclose(result);
        failed = true;
        break;
      }
      // Children are keyed by pid, so waitpid's answer leads back to the job's slot and file.
      running[*pid] = {next++, result};
    }
    if (running.empty()) break;
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) {
      // A wait interrupted by a signal is simply retried.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    const auto found = running.find(pid);
    // A pid this loop did not start is ignored.
    if (found == running.end()) continue;
    const child done = found->second;
    running.erase(found);
    // A result is read only after a normal exit with status 0. A signal, a non-zero status or
    // unparsable output leaves the slot empty, and that marks the whole batch failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) results[done.job] = read_result(done.result);
    std::fclose(done.result);
    failed = failed || !results[done.job];
  }
  if (failed) return std::nullopt;
  std::vector<run_result> runs;
  // This line is reached only when nothing failed, so every slot holds a result.
  for (std::optional<run_result>& run : results) runs.push_back(std::move(*run));
  return runs;
}

}  // namespace mnemara::sim
